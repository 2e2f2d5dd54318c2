#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/fields.hpp"
#include "platform/storage/json.hpp"

namespace sortie::core {

/// The progress record kept in the save file. The coin balance, unlocked levels and owned guns are
/// stored preferences instead.
class SaveData {
  public:
    std::int32_t Level = 1;
    std::int32_t Level2 = 1;
    std::int32_t level3 = 1;
    std::int32_t level4 = 1;
    std::int32_t level5 = 1;
    std::int32_t Coins = 0;
    /// The current game mode, 1 to 5.
    std::int32_t Modes = 2;
    bool Locked = true;
    /// SHA-256 of the record's JSON text with this member empty, as 64 lower-case hex digits.
    std::string hashOfSaveData;
    bool Notified = false;

    /// The current record; empty until a scene makes one, and after the main menu's reset.
    static std::unique_ptr<SaveData> Instance;

    /// Every field in declaration order, which is also the order of the members in the file.
    void describe(engine::Fields& fields);

    friend bool operator==(const SaveData&, const SaveData&) = default;
};

/// The record as a JSON object: its members in declaration order, ints as numbers, flags as
/// booleans.
[[nodiscard]] storage::Json to_json(const SaveData& record);

/// Overwrites the fields that `json` names; the others keep their values. Members of other names
/// are ignored. Returns false, with the reason in `problem`, and leaves `record` untouched when
/// `json` is not an object or a member has the wrong type or an int out of range.
[[nodiscard]] bool read_json(const storage::Json& json, SaveData& record, std::string& problem);

}  // namespace sortie::core
