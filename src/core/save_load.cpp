/*
 * Loads, checks, writes and deletes the save file behind SaveData::Instance. Each save stores a
 * SHA-256 of the record's JSON taken with the digest member blank; a load recomputes it from the
 * parsed record and then checks the value ranges. A file that fails is moved aside and a new game
 * is saved in its place, or, if it cannot be moved, save_file_held_back stops SaveProgress until a
 * later load. File errors are caught and logged, and the first one is kept for SavingFailure.
 * Inspect applies the same checks to a given path without touching the file or the session.
 */
#include "core/save_load.hpp"

#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/sha256.hpp"

namespace sortie::core {
namespace {

// Set when the last load met a file it could not read or keep aside: that file is left for the
// player to recover, so nothing may be saved over it until a later load finds it readable or gone.
bool save_file_held_back = false;
// The first reason this session's progress did not reach the disk.
std::string saving_failure;

const bool registered = engine::Engine::register_class_wide_reset([] {
    save_file_held_back = false;
    saving_failure.clear();
});

void note_saving_failure(const std::string& reason) {
    if (saving_failure.empty()) {
        saving_failure = reason;
    }
}

// The record comes by value, so clearing the digest leaves the caller's copy alone. A digest
// cannot cover itself, so saving and checking must both blank it and render the same way to arrive
// at the same text.
std::string text_without_digest(SaveData record) {
    record.hashOfSaveData.clear();
    return storage::render_json(to_json(record));
}

// Hashes the record rendered anew, not the bytes of the file. Whitespace, member order and unknown
// members in the file therefore make no difference, while a member the file lacks counts with the
// value the record already had.
std::string digest_of(const SaveData& record) {
    return SaveLoad::HashGenerator(text_without_digest(record));
}

/// Reads `bytes` over `record`; false with the reason when they are not a save record.
bool read_record(std::string_view bytes, SaveData& record, std::string& problem) {
    std::string parse_error;
    const std::optional<storage::Json> json = storage::parse_json(bytes, &parse_error);
    if (!json) {
        problem = "not valid JSON: " + parse_error;
        return false;
    }
    return read_json(*json, record, problem);
}

// Without a data directory the file would land in whatever the working directory happens to be.
bool has_data_directory(std::string_view operation) {
    if (engine::Application::data_path().empty()) {
        engine::Log::error("SaveLoad." + std::string(operation) +
                           ": the application has no data directory, the save file is not touched");
        return false;
    }
    return true;
}

/// Moves the save file to a name of its own beside it, for the player to recover. Returns that
/// name, or nullopt with the reason in `problem`.
std::optional<std::filesystem::path> keep_aside(const std::string& path, std::string_view label,
                                                std::string& problem) {
    // Turns an exception into nullopt and a reason, so that LoadProgress can choose between
    // resetting and holding the file back instead of landing in its outer catch.
    try {
        return storage::keep_aside(path, label);
    } catch (const std::exception& error) {
        problem = error.what();
    }
    return std::nullopt;
}

// The fresh record has to be in place before SaveProgress, which writes whatever Instance holds.
// LoadProgress calls this only once the old file has been kept aside, because DeleteProgress
// removes what is still at the save path.
void reset_to_new_game() {
    SaveData::Instance = std::make_unique<SaveData>();
    SaveLoad::DeleteProgress();
    SaveLoad::SaveProgress();
    engine::Log::warning("Save file modification detected, Resetting your progress !");
}

}  // namespace

std::string SaveLoad::GetSavePath() {
    return (engine::Application::data_path() / kSaveFileName).string();
}

SaveData SaveLoad::SaveObjectCreator() {
    SaveData copy = SaveData::Instance ? *SaveData::Instance : SaveData{};
    copy.hashOfSaveData.clear();
    return copy;
}

// Gives the same text as text_without_digest for the current record, which is why a digest written
// by SaveProgress matches when LoadProgress recomputes it.
std::string SaveLoad::SaveObjectJSON() {
    return storage::render_json(to_json(SaveObjectCreator()));
}

std::string SaveLoad::HashGenerator(const std::string& saveContent) {
    return storage::sha256_hex(saveContent);
}

void SaveLoad::SaveProgress() {
    if (!has_data_directory("SaveProgress")) {
        return;
    }
    if (!SaveData::Instance) {
        engine::Log::error(
            "SaveLoad.SaveProgress: there is no current save record, nothing is written");
        return;
    }
    // Without this check the first save after a failed load would replace the player's file with
    // the record of this session.
    if (save_file_held_back) {
        engine::Log::error("SaveLoad.SaveProgress: not saved, the save file " + GetSavePath() +
                           " could not be read and is kept as it is for recovery");
        return;
    }
    try {
        // The digest must be stored in the record before the record is rendered for the file.
        // SaveObjectJSON blanks it in a copy, so the digest of an earlier save does not leak into
        // the new one.
        SaveData::Instance->hashOfSaveData = HashGenerator(SaveObjectJSON());
        storage::write_file_atomic(GetSavePath(),
                                   storage::render_json(to_json(*SaveData::Instance)));
    } catch (const std::exception& error) {
        note_saving_failure(std::string("the save file could not be written: ") + error.what());
        engine::Log::error(std::string("Save file could not be written: ") + error.what());
    }
}

// Ends in one of four ways: the file's record is accepted, a missing file is created, a rejected
// file is kept aside and replaced by a new game, or the file stays where it is and saving is
// blocked.
void SaveLoad::LoadProgress() {
    if (!has_data_directory("LoadProgress")) {
        return;
    }
    if (!SaveData::Instance) {
        SaveData::Instance = std::make_unique<SaveData>();
    }
    const std::string path = GetSavePath();
    // Has to be false before the new-game branch and reset_to_new_game below, since both call
    // SaveProgress, which refuses to write while it is set.
    save_file_held_back = false;
    try {
        // This has a try of its own because a leftover temporary file is no reason to give up the
        // load.
        storage::remove_stray_temporaries(path);
    } catch (const std::exception& error) {
        engine::Log::error(std::string("Stray temporary save files could not be removed: ") +
                           error.what());
    }
    try {
        std::optional<std::string> bytes;
        std::string problem;
        bool readable = true;
        // Excess size is the one read error treated as bad content, so such a file goes on to be
        // kept aside. Other exceptions pass to the outer catch, which leaves the file in place.
        try {
            bytes = storage::read_file(path, kMaxSaveFileBytes);
        } catch (const storage::FileTooLarge&) {
            readable = false;
            problem = "it is larger than the " + std::to_string(kMaxSaveFileBytes) +
                      " bytes a save file may hold";
        }
        // No bytes and no exception means that there is no file. SaveProgress then writes the
        // current record: the defaults made above, or one that existed before this call.
        if (readable && !bytes) {
            engine::Log::info("New Game Creation Successful --> " + path);
            SaveProgress();
            return;
        }
        // The && keeps *bytes from being dereferenced after a failed read. read_record changes the
        // current record only on success, and members the file lacks keep the values they had in
        // it.
        readable = readable && read_record(*bytes, *SaveData::Instance, problem);
        const bool tampered =
            readable && digest_of(*SaveData::Instance) != SaveData::Instance->hashOfSaveData;
        // The digest only shows the file is whole: a save made by hand with a fresh digest can
        // still hold values the game cannot reach, and some of them lock the player out.
        const std::string unreachable =
            readable && !tampered ? UnreachableValue(*SaveData::Instance) : std::string();
        const bool modified = tampered || !unreachable.empty();
        // From here on the file is rejected, either as modified, when it parsed but failed the
        // digest or the ranges, or as unreadable. The file is moved first and the record reset
        // second, so a failed move loses nothing on disk.
        if (!readable || modified) {
            std::string aside_problem;
            const auto aside =
                keep_aside(path, readable ? "modified" : "unreadable", aside_problem);
            if (!aside) {
                save_file_held_back = true;
                note_saving_failure("the save file " + path + " could not be read or kept aside (" +
                                    aside_problem + ")");
                engine::Log::error(
                    "Save file " + path + " is " +
                    (readable ? std::string("modified") : "unreadable (" + problem + ")") +
                    " and could not be kept aside (" + aside_problem +
                    "); it is left as it is and this session starts from the defaults");
                // A modified file's values are already in the record by now, so it has to be
                // replaced. It is not saved, because the file could not be moved out of the way.
                SaveData::Instance = std::make_unique<SaveData>();
                return;
            }
            if (!unreachable.empty()) {
                engine::Log::warning("Save file " + path +
                                     " holds a value the game cannot reach (" + unreachable +
                                     "); its contents were kept in " + aside->string());
            } else if (readable) {
                engine::Log::info("Save file " + path +
                                  " does not match its digest; its contents "
                                  "were kept in " +
                                  aside->string());
            } else {
                engine::Log::error("Save file " + path + " is unreadable (" + problem +
                                   "); its contents were kept in " + aside->string());
            }
            reset_to_new_game();
        }
        engine::Log::info("Game Load Successful --> " + path);
    } catch (const std::exception& error) {
        // A read error says nothing about the file's contents, so the file is neither moved nor
        // replaced, and the flag makes later saves stop in SaveProgress.
        save_file_held_back = true;
        note_saving_failure("the save file " + path + " could not be read (" + error.what() + ")");
        engine::Log::error("Save file " + path + " could not be read (" + error.what() +
                           "); it is left as it is and this session starts from the defaults");
    }
}

bool SaveLoad::HeldBack() {
    return save_file_held_back;
}

// A failure of the save file takes precedence over one of the preferences; empty means that
// neither was recorded. A later successful save does not clear saving_failure, only the class-wide
// reset does.
std::string SaveLoad::SavingFailure() {
    if (!saving_failure.empty()) {
        return saving_failure;
    }
    const std::string& preferences = engine::Engine::current().preferences().write_failure();
    return preferences.empty() ? std::string() : "a preference could not be stored: " + preferences;
}

// Stops at the first value out of range, in the order levels, Modes, Coins. A record with Level 0
// and Modes 9 is reported for Level alone; an empty result means that all of them passed.
std::string UnreachableValue(const SaveData& record) {
    const std::pair<const char*, std::int32_t> progress[] = {{"Level", record.Level},
                                                             {"Level2", record.Level2},
                                                             {"level3", record.level3},
                                                             {"level4", record.level4},
                                                             {"level5", record.level5}};
    for (const auto& [name, value] : progress) {
        if (value < 1) {
            return std::string(name) + " is " + std::to_string(value) + ", below 1";
        }
        // The upper bound is inclusive: kMaxLevelNumber + 1 passes and kMaxLevelNumber + 2 is the
        // first value refused.
        if (value > kMaxLevelNumber + 1) {
            return std::string(name) + " is " + std::to_string(value) + ", beyond " +
                   std::to_string(kMaxLevelNumber + 1);
        }
    }
    if (record.Modes < 1 || record.Modes > 5) {
        return "Modes is " + std::to_string(record.Modes) + ", not 1 to 5";
    }
    // Nothing changes or reads Coins, so only a negative one is plainly not the game's.
    if (record.Coins < 0) {
        return "Coins is " + std::to_string(record.Coins) + ", below 0";
    }
    return {};
}

// Removes only the file. The current record stays in memory, so a later SaveProgress writes it out
// again. save_file_held_back is not consulted here.
void SaveLoad::DeleteProgress() {
    if (!has_data_directory("DeleteProgress")) {
        return;
    }
    try {
        if (const std::string path = GetSavePath(); storage::file_exists(path)) {
            storage::delete_file(path);
        }
    } catch (const std::exception& error) {
        note_saving_failure(std::string("the save file could not be deleted: ") + error.what());
        engine::Log::error(std::string("Save file could not be deleted: ") + error.what());
    }
}

SaveInspection SaveLoad::Inspect(const std::filesystem::path& path) {
    SaveInspection inspection;
    inspection.path = path;
    std::optional<std::string> bytes;
    try {
        bytes = storage::read_file(path, kMaxSaveFileBytes);
    } catch (const std::exception& error) {
        std::error_code ignored;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // existing. The error_code overload keeps a second failure from throwing out of this
        // handler.
        inspection.exists = std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
        if (inspection.exists) {
            inspection.verified = false;
            // An over-large file is kept aside like any unreadable one; anything else that
            // cannot be read stops the next start-up.
            inspection.blocked = dynamic_cast<const storage::FileTooLarge*>(&error) == nullptr;
        }
        inspection.problem = error.what();
        return inspection;
    }
    if (!bytes) {
        return inspection;
    }
    inspection.exists = true;
    inspection.verified = false;
    // Starts from the defaults rather than from the current record, so the findings do not depend
    // on the session.
    SaveData record;
    if (!read_record(*bytes, record, inspection.problem)) {
        return inspection;
    }
    inspection.record = to_json(record);
    try {
        // If rendering or hashing throws, verified keeps the false set above and problem tells
        // why.
        inspection.verified = digest_of(record) == record.hashOfSaveData;
    } catch (const std::exception& error) {
        inspection.problem = error.what();
    }
    // Ranges are checked only once the digest matches, as in LoadProgress, so a file that fails
    // the digest gets no range finding.
    if (inspection.verified == true) {
        inspection.out_of_range = UnreachableValue(record);
    }
    return inspection;
}

}  // namespace sortie::core
