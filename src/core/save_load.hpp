#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/save_data.hpp"
#include "platform/storage/json.hpp"

namespace sortie::core {

/// The save file's name inside the application's data directory.
inline constexpr std::string_view kSaveFileName = "SavedGame.json";

/// A save is well under 1 KiB; anything this large is not one of ours, and reading it whole on
/// every start would cost the player memory and time.
inline constexpr std::size_t kMaxSaveFileBytes = 64 * 1024;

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
    /// Something is at the path that the game can neither read nor keep aside (a directory, a
    /// file it may not read), so a start-up cannot load progress and saves nothing over it.
    bool blocked = false;
    /// The digest verifies but a value lies outside what the game can reach ("Level is 0, below
    /// 1"), so the next load treats the file as modified; empty otherwise.
    std::string out_of_range;
};

/// Highest level number a campaign holds: the progress of a mode can be one past it, once the
/// last level is won.
inline constexpr std::int32_t kMaxLevelNumber = 20;

/// Why `record` cannot have been written by the game, naming the first value that shows it;
/// empty when every value is one the game can reach.
[[nodiscard]] std::string UnreachableValue(const SaveData& record);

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
    /// Loads the file into the current record and checks its digest and its values. A missing file
    /// starts a new game; a modified or unreadable one, or one holding values the game cannot
    /// reach, is kept aside under a name of its own, then the progress is reset. Removes
    /// temporary files that killed saves left behind.
    static void LoadProgress();
    /// True when the last load found a file it could neither read nor keep aside: the session
    /// runs on the defaults and nothing is saved over that file.
    [[nodiscard]] static bool HeldBack();
    /// Why this session's progress is not being kept, from the first time it was not: the save
    /// file was held back at load, or a save or a preference set did not reach the disk. Empty
    /// while every write has. The window shows it; the commands end with exit status 1 and it.
    [[nodiscard]] static std::string SavingFailure();
    static void DeleteProgress();

    /// Reads the file at `path` and checks its digest as LoadProgress does, but never writes,
    /// resets or logs.
    [[nodiscard]] static SaveInspection Inspect(const std::filesystem::path& path);
};

}  // namespace sortie::core
