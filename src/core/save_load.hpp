#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/save_data.hpp"
#include "platform/storage/json.hpp"

namespace sortie::core {

/// The save file's name inside the application's data directory.
inline constexpr std::string_view kSaveFileName = "SavedGame.json";

/// What a save file holds, read without changing anything.
struct SaveInspection {
    std::filesystem::path path;
    bool exists = false;
    /// Whether the digest matches the content; nullopt when there is no file.
    std::optional<bool> verified;
    /// The record as the game would load it, members in record order; nullopt when it cannot be
    /// read.
    std::optional<storage::Json> record;
    /// Why the file cannot be read or loaded; empty when it can.
    std::string problem;
};

/// Reads and writes SaveData::Instance as "SavedGame.json" in the application's data directory.
/// Saving, loading and deleting never throw: storage failures become error lines and the game goes
/// on.
class SaveLoad {
  public:
    SaveLoad() = delete;

    static std::string GetSavePath();
    /// A copy of the current record with an empty digest.
    static SaveData SaveObjectCreator();
    /// The text the digest is computed over: the JSON of SaveObjectCreator().
    static std::string SaveObjectJSON();
    /// SHA-256 of the UTF-8 bytes of `saveContent`, 64 lower-case hex digits.
    static std::string HashGenerator(const std::string& saveContent);

    /// Writes the current record with a fresh digest, replacing the file in one step.
    static void SaveProgress();
    /// Loads the file into the current record and checks its digest. A missing file starts a new
    /// game; a modified or unreadable one resets the progress (an unreadable one is kept aside
    /// first).
    static void LoadProgress();
    static void DeleteProgress();

    /// Reads the file at `path` and checks its digest as LoadProgress does, but never writes,
    /// resets or logs.
    [[nodiscard]] static SaveInspection Inspect(const std::filesystem::path& path);
};

}  // namespace sortie::core
