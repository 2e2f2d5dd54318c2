/*
 * Checks how progress is written to SavedGame.json, read back, and reset when the file cannot be
 * accepted. Many tests write a file through save_progress, change its bytes, then call load_fresh,
 * which loads into a new SaveData::Instance; the record, the directory listing and the log show
 * the result. Acceptance takes readable JSON, a digest that matches the values, and values within
 * range. A rejected file is kept under another name before a fresh one replaces it, whereas a path
 * that cannot be read at all stays in place and blocks saving.
 */
#include "core/save_load.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/save_data.hpp"
#include "core/stored_values.hpp"
#include "file_size_limit.hpp"
#include "fresh_engine.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::core {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

using testing::read_text;

// Binary mode keeps the bytes as given, which matters for the NUL case. The unnamed stream closes
// at the end of the statement, so the text is in the file before the next line reads it.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE does not stop the function, and replace at npos would throw std::out_of_range, so
    // a missing text returns unchanged with a failure recorded.
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

class SaveFileTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().set_data_path(dir_.path());
    }

    [[nodiscard]] fs::path save_path() const { return dir_ / "SavedGame.json"; }
    [[nodiscard]] std::string success_line() const {
        return "[info] Game Load Successful --> " + save_path().string();
    }
    [[nodiscard]] std::string new_game_line() const {
        return "[info] New Game Creation Successful --> " + save_path().string();
    }
    static constexpr const char* kResetLine =
        "[warning] Save file modification detected, Resetting your progress !";

    /// What every initialising scene does.
    static void load_fresh() {
        // A new record comes first because members missing from the file keep what the record
        // already holds; progress left from an earlier step could pass for loaded values.
        SaveData::Instance = std::make_unique<SaveData>();
        SaveLoad::LoadProgress();
    }

    /// A file the game wrote, holding progress that differs from the defaults.
    void save_progress(int level2 = 5) const {
        SaveData::Instance = std::make_unique<SaveData>();
        SaveData::Instance->Level = 4;
        SaveData::Instance->Level2 = level2;
        SaveData::Instance->Coins = 120;
        SaveData::Instance->Locked = false;
        SaveData::Instance->Notified = true;
        SaveLoad::SaveProgress();
        clear_log();
    }

    [[nodiscard]] std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order. Sorted, "SavedGame.json" comes before any
        // longer name that starts with it, which the hand-edit test relies on when it takes
        // names[1] as the kept copy.
        std::sort(names.begin(), names.end());
        return names;
    }

    static void expect_defaults(const SaveData& record) {
        SaveData expected;
        // The digest is taken over from the record under test because a save fills it in; the
        // remaining members take part in the comparison.
        expected.hashOfSaveData = record.hashOfSaveData;
        EXPECT_EQ(record, expected);
    }

    testing::TempDir dir_;
};

TEST_F(SaveFileTest, FreshInstallWritesANewGameThatTheNextLoadAccepts) {
    load_fresh();

    EXPECT_THAT(log_lines(), ElementsAre(new_game_line()));
    // ordered_json keeps members in file order, where plain json would sort them by name, so the
    // order checked below is the one written.
    const auto file = nlohmann::ordered_json::parse(read_text(save_path()));
    std::vector<std::string> members;
    for (const auto& [name, value] : file.items()) {
        members.push_back(name);
    }
    EXPECT_THAT(members, ElementsAre("Level", "Level2", "level3", "level4", "level5", "Coins",
                                     "Modes", "Locked", "hashOfSaveData", "Notified"));
    EXPECT_EQ(file["Level"], 1);
    EXPECT_EQ(file["Level2"], 1);
    EXPECT_EQ(file["level3"], 1);
    EXPECT_EQ(file["level4"], 1);
    EXPECT_EQ(file["level5"], 1);
    EXPECT_EQ(file["Coins"], 0);
    EXPECT_EQ(file["Modes"], 2);
    EXPECT_EQ(file["Locked"], true);
    EXPECT_EQ(file["Notified"], false);
    EXPECT_THAT(file["hashOfSaveData"].get<std::string>(), MatchesRegex("[0-9a-f]{64}"));

    const std::string written = read_text(save_path());
    clear_log();
    load_fresh();
    EXPECT_THAT(log_lines(), ElementsAre(success_line()));
    EXPECT_EQ(read_text(save_path()), written);
}

TEST_F(SaveFileTest, HandEditIsKeptAsideThenEveryFieldIsReset) {
    save_progress(5);
    // Changes the value and leaves the digest alone. The searched text includes the space after
    // the colon, so it depends on how the save is laid out.
    const std::string edited =
        replace_once(read_text(save_path()), "\"Level2\": 5", "\"Level2\": 9");
    write_text(save_path(), edited);

    load_fresh();

    const std::vector<std::string> names = listing();
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(names[0], "SavedGame.json");
    EXPECT_THAT(names[1], MatchesRegex("SavedGame\\.json\\.modified-[0-9]{8}T[0-9]{6}Z"));
    EXPECT_EQ(read_text(dir_ / names[1]), edited);
    EXPECT_THAT(log_lines(), ElementsAre("[info] Save file " + save_path().string() +
                                             " does not match its digest; its contents were "
                                             "kept in " +
                                             (dir_ / names[1]).string(),
                                         kResetLine, success_line()));
    expect_defaults(*SaveData::Instance);
    const SaveInspection rewritten = SaveLoad::Inspect(save_path());
    EXPECT_EQ(rewritten.verified, std::optional<bool>(true));
    ASSERT_TRUE(rewritten.record);
    EXPECT_EQ((*rewritten.record)["Level2"], 1);
}

TEST_F(SaveFileTest, LayoutOfTheFileDoesNotMatter) {
    struct Case {
        const char* name;
        std::function<std::string(const nlohmann::ordered_json&)> rewrite;
    };
    // Each rewrite keeps the saved values and changes the text, so a digest taken over the raw
    // bytes would fail here. The padding adds 60,000 spaces, which still loads; the array of about
    // 80,000 bytes in the unreadable cases is past the limit.
    const std::vector<Case> cases{
        {"two-space indent", [](const auto& json) { return json.dump(2); }},
        {"one line", [](const auto& json) { return json.dump(); }},
        {"padded to near the size limit",
         [](const auto& json) { return json.dump(4) + std::string(60'000, ' '); }},
        {"members reversed",
         [](const auto& json) {
             nlohmann::ordered_json reversed = nlohmann::ordered_json::object();
             std::vector<std::string> names;
             for (const auto& [name, value] : json.items()) {
                 names.push_back(name);
             }
             for (auto name = names.rbegin(); name != names.rend(); ++name) {
                 reversed[*name] = json[*name];
             }
             return reversed.dump(4);
         }},
        {"unknown member added",
         [](const auto& json) {
             auto extended = json;
             extended["Extra"] = "ignored";
             return extended.dump(4);
         }},
    };
    for (const Case& c : cases) {
        save_progress();
        const auto original = nlohmann::ordered_json::parse(read_text(save_path()));
        write_text(save_path(), c.rewrite(original));

        load_fresh();

        EXPECT_THAT(log_lines(), ElementsAre(success_line())) << c.name;
        EXPECT_EQ(SaveData::Instance->Level, 4) << c.name;
        EXPECT_EQ(SaveData::Instance->Level2, 5) << c.name;
        EXPECT_EQ(SaveData::Instance->Coins, 120) << c.name;
        EXPECT_FALSE(SaveData::Instance->Locked) << c.name;
        EXPECT_TRUE(SaveData::Instance->Notified) << c.name;
    }
}

TEST_F(SaveFileTest, MemberLeftOutKeepsTheFreshValue) {
    load_fresh();  // defaults, so leaving "Coins" out changes nothing the digest covers
    auto json = nlohmann::ordered_json::parse(read_text(save_path()));
    // The record loads with 0 coins, the same value the digest was made from. After save_progress
    // the value would be 120, and dropping it would no longer match.
    json.erase("Coins");
    write_text(save_path(), json.dump(4));
    clear_log();

    load_fresh();

    EXPECT_THAT(log_lines(), ElementsAre(success_line()));
    EXPECT_EQ(SaveData::Instance->Coins, 0);
}

TEST_F(SaveFileTest, RemovedDigestCountsAsModified) {
    save_progress();
    auto json = nlohmann::ordered_json::parse(read_text(save_path()));
    // A save without a digest is not accepted as an unverified one; it takes the same path as a
    // wrong digest, down to the .modified- name.
    json.erase("hashOfSaveData");
    write_text(save_path(), json.dump(4));

    load_fresh();

    const auto lines = log_lines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_THAT(lines[0], StartsWith("[info] Save file "));
    EXPECT_THAT(lines[0], HasSubstr("SavedGame.json.modified-"));
    EXPECT_EQ(lines[1], kResetLine);
    EXPECT_EQ(lines[2], success_line());
    expect_defaults(*SaveData::Instance);
}

TEST_F(SaveFileTest, DigestDependsOnTheValuesOnly) {
    save_progress();
    const std::string first_file = read_text(save_path());
    const std::string first_digest = SaveData::Instance->hashOfSaveData;

    // The old digest must not feed into the new one. SaveProgress replaces this text with the
    // computed digest, and hashing the record again with the digest in place gives the same
    // result.
    SaveData::Instance->hashOfSaveData = "anything at all";
    SaveLoad::SaveProgress();

    EXPECT_EQ(SaveData::Instance->hashOfSaveData, first_digest);
    EXPECT_EQ(read_text(save_path()), first_file);
    EXPECT_EQ(SaveLoad::HashGenerator(SaveLoad::SaveObjectJSON()), first_digest);
}

// The digest must be checkable with standard tools: the file re-rendered with four-space
// indentation and an empty digest member, hashed by openssl.
TEST_F(SaveFileTest, DigestMatchesAnOutsideSha256OfTheRecordText) {
    save_progress();
    auto json = nlohmann::ordered_json::parse(read_text(save_path()));
    const std::string digest = json["hashOfSaveData"].get<std::string>();
    // Assigning to an existing key keeps its position in ordered_json. Erasing it and adding it
    // again would move it to the end and change the hashed text.
    json["hashOfSaveData"] = "";
    const fs::path text_file = dir_ / "record-text.json";
    write_text(text_file, json.dump(4));

    // The -r form prints the digest before the file name, so the first 64 characters are the hex
    // digits. The quotes keep a path with spaces in one argument.
    const std::string command = "openssl dgst -sha256 -r '" + text_file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    char output[128] = {};
    // If openssl cannot be run, no line arrives on the pipe, and the test stops here instead of
    // comparing an empty buffer.
    ASSERT_NE(std::fgets(output, sizeof output, pipe.get()), nullptr);

    EXPECT_EQ(std::string(output).substr(0, 64), digest);
}

TEST_F(SaveFileTest, UnreadableFileIsKeptAsideThenReset) {
    load_fresh();
    const std::string valid_save = read_text(save_path());
    // The integer cases sit just outside the range: 2147483648 is one above the largest 32-bit
    // value and -2147483649 one below the smallest. The NUL is added as a one-character string
    // because a literal appended directly would end at it.
    const std::vector<std::string> unreadable{
        "{ \"Level\": 3,",          // cut short
        "[1, 2, 3]",                // not an object
        "{\"Level\": \"3\"}",       // a string where a number belongs
        "{\"Level\": 2147483648}",  // beyond a 32-bit int
        "{\"Level\": -2147483649}",
        "{\"Level\": 1.5}",
        "{\"Locked\": 1}",
        "{\"hashOfSaveData\": null}",
        "{\"Level\": [[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]}",
        std::string(100'000, '[') + std::string(100'000, ']'),  // used to overflow the stack
        "{\"Level\": 9999, \"Level\": 5}",                      // which one counts?
        valid_save + std::string(1, '\0') + "garbage",          // the parser stopped at NUL
        "{\"Coins\": [" + repeated("1,", 40'000) + "1]}",       // past the size limit
    };
    for (const std::string& bytes : unreadable) {
        // Starting from an empty directory keeps the count at two files, the fresh save and this
        // round's kept copy.
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
        write_text(save_path(), bytes);
        clear_log();

        load_fresh();

        const std::vector<std::string> names = listing();
        ASSERT_EQ(names.size(), 2U) << bytes;
        const std::string& aside = names[0] == "SavedGame.json" ? names[1] : names[0];
        EXPECT_THAT(aside, StartsWith("SavedGame.json.unreadable-")) << bytes;
        EXPECT_EQ(read_text(dir_ / aside), bytes);
        const auto lines = log_lines();
        // The same three steps as for an edited save, but the first line is an error and names the
        // .unreadable- copy.
        ASSERT_EQ(lines.size(), 3U) << bytes;
        EXPECT_THAT(lines[0], StartsWith("[error] "));
        EXPECT_THAT(lines[0], HasSubstr((dir_ / aside).string()));
        EXPECT_EQ(lines[1], kResetLine);
        EXPECT_EQ(lines[2], success_line());
        expect_defaults(*SaveData::Instance);
        EXPECT_EQ(SaveLoad::Inspect(save_path()).verified, std::optional<bool>(true)) << bytes;
    }
}

TEST_F(SaveFileTest, LoadingSweepsTemporariesThatKilledSavesLeft) {
    save_progress();
    // One temporary is cut short and one is empty. Both go without a log line, and the finished
    // save beside them still loads.
    write_text(dir_ / ".SavedGame.json.tmp-0123456789abcdef", "{\"Level\": ");
    write_text(dir_ / ".SavedGame.json.tmp-fedcba9876543210", "");

    load_fresh();

    EXPECT_THAT(listing(), ElementsAre("SavedGame.json"));
    EXPECT_THAT(log_lines(), ElementsAre(success_line()));
}

TEST_F(SaveFileTest, KeptAsideFilesNeverOverwriteOneAnother) {
    // Three rounds can fall within the same second, so a name built from a time in whole seconds
    // would not keep the copies apart.
    for (const std::string bytes : {"first garbage", "second garbage", "third garbage"}) {
        write_text(save_path(), bytes);
        load_fresh();
    }
    std::vector<std::string> kept;
    for (const std::string& name : listing()) {
        if (name != "SavedGame.json") {
            kept.push_back(read_text(dir_ / name));
        }
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_THAT(kept, ElementsAre("first garbage", "second garbage", "third garbage"));
}

TEST_F(SaveFileTest, FailedWriteKeepsThePreviousFileWhole) {
    save_progress();
    const std::string previous = read_text(save_path());
    SaveData::Instance->Level2 = 8;

    EXPECT_EQ(SaveLoad::SavingFailure(), "");
    {
        // The 16-byte limit is far below the size of a save, so the write cannot complete. The
        // braces end it before the checks and before the later save, which has to work.
        const sortie::testing::FileSizeLimit limit(16);
        SaveLoad::SaveProgress();
    }

    EXPECT_EQ(read_text(save_path()), previous);
    EXPECT_THAT(listing(), ElementsAre("SavedGame.json"));
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines()[0], StartsWith("[error] Save file could not be written: "));
    // The session is told, and stays told: a later save that works cannot bring back the one lost.
    SaveLoad::SaveProgress();
    EXPECT_THAT(SaveLoad::SavingFailure(), HasSubstr("the save file could not be written"));
}

TEST_F(SaveFileTest, DataDirectoryThatIsAFileFailsQuietly) {
    const fs::path not_a_directory = dir_ / "plain-file";
    write_text(not_a_directory, "x");
    host().set_data_path(not_a_directory);
    SaveData::Instance = std::make_unique<SaveData>();

    SaveLoad::SaveProgress();
    SaveLoad::DeleteProgress();

    // One line for two calls: the failed save is reported, while the delete that finds nothing to
    // remove is silent.
    EXPECT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines()[0], StartsWith("[error] Save file could not be written: "));
    EXPECT_EQ(read_text(not_a_directory), "x");
}

// A file that is there but cannot be read may still be recoverable: nothing may replace it.
TEST_F(SaveFileTest, SaveFileThatCannotBeReadIsLeftAlone) {
    // A directory under the save's name exists but cannot be read as a file. The entry inside it
    // would be lost if a load or save replaced it.
    fs::create_directory(save_path());
    write_text(save_path() / "inside", "kept");

    load_fresh();
    // One error and no reset line, unlike unreadable JSON: nothing is moved aside, and the
    // defaults exist in memory only.
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines()[0], StartsWith("[error] Save file " + save_path().string()));
    expect_defaults(*SaveData::Instance);
    EXPECT_THAT(SaveLoad::SavingFailure(), HasSubstr("could not be read"));

    clear_log();
    SaveData::Instance->Level2 = 3;
    // The failed read still counts, so the save is refused with an error and the disk stays as it
    // was.
    SaveLoad::SaveProgress();
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines()[0], HasSubstr("not saved"));
    EXPECT_EQ(read_text(save_path() / "inside"), "kept");
    EXPECT_THAT(listing(), ElementsAre("SavedGame.json"));
}

// The digest shows the file is whole, not that the game wrote it: values it can never reach are
// an edit too, and some (Level 0) would lock the shop for good.
TEST_F(SaveFileTest, ValuesTheGameCannotReachAreAModifiedSave) {
    struct Case {
        std::function<void(SaveData&)> edit;
        std::string named;
    };
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The bounds named here are 1 to 21 for Level2, 1 to 5 for Modes and 0 upwards for Coins. The
    // 32-bit extremes parse as valid integers, so the range check has to catch them.
    const std::vector<Case> cases = {
        {[](SaveData& r) { r.Level = 0; }, "Level is 0, below 1"},
        {[](SaveData& r) { r.Level2 = -5; }, "Level2 is -5, below 1"},
        {[](SaveData& r) { r.Level2 = 1'000'000; }, "Level2 is 1000000, beyond 21"},
        {[](SaveData& r) { r.level5 = kMin; }, "level5 is -2147483648"},
        {[](SaveData& r) { r.level3 = kMax; }, "level3 is 2147483647"},
        {[](SaveData& r) { r.Modes = 99; }, "Modes is 99, not 1 to 5"},
        {[](SaveData& r) { r.Modes = 0; }, "Modes is 0"},
        {[](SaveData& r) { r.Coins = -1; }, "Coins is -1, below 0"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        SaveData::Instance = std::make_unique<SaveData>();
        c.edit(*SaveData::Instance);
        SaveLoad::SaveProgress();
        // SaveProgress writes the bad value with a correct digest, so the range check alone can
        // reject the file. Inspect keeps the two findings apart: verified stays true while
        // out_of_range names the member.
        ASSERT_EQ(SaveLoad::Inspect(save_path()).verified, true) << c.named;
        EXPECT_THAT(SaveLoad::Inspect(save_path()).out_of_range, HasSubstr(c.named));
        clear_log();

        load_fresh();
        expect_defaults(*SaveData::Instance);
        EXPECT_THAT(log_lines(), ::testing::Contains(HasSubstr(c.named))) << c.named;
        EXPECT_THAT(log_lines(), ::testing::Contains(kResetLine)) << c.named;
        EXPECT_EQ(listing().size(), 2U) << c.named;
        EXPECT_THAT(listing(), ::testing::Contains(StartsWith("SavedGame.json.modified-")));
    }
    // The furthest the game goes: every level of a mode won, and Coins the game never touches.
    SaveData::Instance = std::make_unique<SaveData>();
    // The upper bound is inclusive: one past kMaxLevelNumber must load unchanged, where a reset
    // would bring Level2 back to 1.
    SaveData::Instance->Level2 = kMaxLevelNumber + 1;
    SaveData::Instance->Modes = 5;
    SaveData::Instance->Coins = 120;
    SaveLoad::SaveProgress();
    load_fresh();
    EXPECT_EQ(SaveData::Instance->Level2, kMaxLevelNumber + 1);
}

TEST_F(SaveFileTest, NegativeStoredCoinsAndLevelsAreHeldAtTheNearestValidValue) {
    engine::Preferences& preferences = engine().preferences();
    preferences.set_int("coins", -50);
    preferences.set_int("Currentlevel", -3);
    preferences.set_int("Muted", -1);  // no level or balance: left as it is
    HoldStoredValuesInRange(preferences);
    EXPECT_EQ(preferences.get_int("coins"), 0);
    EXPECT_EQ(preferences.get_int("Currentlevel"), 0);
    EXPECT_EQ(preferences.get_int("Muted"), -1);
    EXPECT_THAT(log_lines(),
                ElementsAre("[warning] Stored \"coins\" was -50, below 0; it is held at 0",
                            "[warning] Stored \"Currentlevel\" was -3, below 0; it is held at 0"));

    clear_log();
    preferences.set_int("coins", 70);
    // Currentlevel is already 0 from the first call, so the empty log also shows that the bound
    // itself is accepted.
    HoldStoredValuesInRange(preferences);
    EXPECT_EQ(preferences.get_int("coins"), 70);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(SaveFileTest, MenuResetStartsANewGame) {
    save_progress();

    // A null Instance must not crash the save or reach the file: SaveProgress logs an error, and
    // the delete that follows removes the file silently.
    SaveData::Instance.reset();
    SaveLoad::SaveProgress();  // nothing current: reported, nothing written
    SaveLoad::DeleteProgress();
    EXPECT_FALSE(fs::exists(save_path()));
    load_fresh();

    ASSERT_EQ(log_lines().size(), 2U);
    EXPECT_THAT(log_lines()[0], StartsWith("[error] SaveLoad.SaveProgress: "));
    EXPECT_EQ(log_lines()[1], new_game_line());
    expect_defaults(*SaveData::Instance);
    EXPECT_EQ(SaveLoad::Inspect(save_path()).verified, std::optional<bool>(true));
}

TEST_F(SaveFileTest, NoDataDirectoryTouchesNothing) {
    host().set_data_path({});
    load_fresh();
    SaveLoad::SaveProgress();
    SaveLoad::DeleteProgress();

    EXPECT_EQ(log_lines().size(), 3U);
    // An empty data path joined with the file name would give a relative path, so a stray save
    // would land in the working directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "SavedGame.json"));
}

TEST_F(SaveFileTest, InspectionReportsWithoutChangingAnything) {
    // verified has three states: empty when there is no file to judge, true for a match, and false
    // for a mismatch or text that does not parse. record tells the last two apart, since it is
    // filled for the edited file and empty for the broken one.
    const SaveInspection missing = SaveLoad::Inspect(save_path());
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.verified, std::nullopt);
    EXPECT_EQ(missing.record, std::nullopt);

    save_progress();
    const std::string good = read_text(save_path());
    const SaveInspection verified = SaveLoad::Inspect(save_path());
    EXPECT_EQ(verified.verified, std::optional<bool>(true));
    ASSERT_TRUE(verified.record);
    EXPECT_EQ(verified.record->dump(4), good);

    const std::string edited = replace_once(good, "\"Coins\": 120", "\"Coins\": 99999");
    write_text(save_path(), edited);
    const SaveInspection modified = SaveLoad::Inspect(save_path());
    EXPECT_EQ(modified.verified, std::optional<bool>(false));
    ASSERT_TRUE(modified.record);
    EXPECT_EQ((*modified.record)["Coins"], 99999);

    write_text(save_path(), "not json");
    const SaveInspection broken = SaveLoad::Inspect(save_path());
    EXPECT_EQ(broken.verified, std::optional<bool>(false));
    EXPECT_EQ(broken.record, std::nullopt);
    EXPECT_THAT(broken.problem, HasSubstr("not valid JSON"));

    // Unlike a load, inspecting the edited and the broken file must neither log, move nor rewrite
    // them.
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(read_text(save_path()), "not json");
    EXPECT_THAT(listing(), ElementsAre("SavedGame.json"));
}

}  // namespace
}  // namespace sortie::core
