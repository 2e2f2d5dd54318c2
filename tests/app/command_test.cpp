/*
 * Exercises the sortie command as a user meets it: a plain start that creates a session, and the
 * state command that reports on one without changing it. Most tests prepare a data directory, run
 * one or both commands on it in process, and then compare exit status, output and the files left
 * on disk. Snapshots taken before and after a state run show that it wrote nothing. Several tests
 * depend on the order of start and state, because a start repairs or replaces what state merely
 * reports.
 */
#include "app/command.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.hpp"
#include "platform/storage/preference_store.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using sortie::testing::read_text;

/// Every file below `dir` with its bytes, to show a command changed nothing.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by path, so two snapshots compare equal whatever order the directory is read in.
    // Directories are recorded with empty content, which lets an added or removed empty directory
    // show up too. A directory that does not exist gives an empty map.
    std::map<std::string, std::string> files;
    if (fs::exists(dir)) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            files[entry.path().string()] = entry.is_regular_file() ? read_text(entry.path()) : "";
        }
    }
    return files;
}

class CommandTest : public ::testing::Test {
  protected:
    // Plain runs open the window when a display is named; these tests want the headless path.
    void SetUp() override {
        // The change holds for the whole process and is not undone, so tests that run later here
        // see no display either.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }

    [[nodiscard]] std::string data_dir() const { return (temp_ / "data").string(); }
    [[nodiscard]] fs::path save_file() const { return temp_ / "data" / "SavedGame.json"; }

    // Runs the state command anew on each call, so the result shows the directory as it is at that
    // moment. The ordered JSON type keeps keys in printed order, which the tests on preference
    // order need. The status uses EXPECT because ASSERT cannot be used in a function that returns
    // a value; output that is not JSON makes parse throw.
    [[nodiscard]] nlohmann::ordered_json state_json() const {
        const CommandRun state = run_sortie({"state", "--json", "--data-dir", data_dir()});
        EXPECT_EQ(state.status, 0) << state.err;
        return nlohmann::ordered_json::parse(state.out);
    }

    testing::TempDir temp_;
};

TEST_F(CommandTest, StateOfAFreshDataDirectoryCreatesNothing) {
    const nlohmann::ordered_json state = state_json();

    // Looked at after the state run, so it shows that reading a directory that does not exist does
    // not create it.
    EXPECT_FALSE(fs::exists(data_dir()));
    EXPECT_EQ(state["data_dir"], data_dir());
    EXPECT_EQ(state["save"]["path"], save_file().string());
    EXPECT_TRUE(state["save"]["verified"].is_null());
    EXPECT_TRUE(state["save"]["record"].is_null());
    const auto& preferences = state["preferences"];
    // Keys are collected in printed order and compared as a list, so a reordered preference fails
    // just as a missing one does.
    std::vector<std::string> keys;
    for (const auto& [key, value] : preferences.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"coins", "Currentlevel", "Gun1", "Gun2", "Gun3",
                                              "Gun4", "Gun5", "Gun6", "Gun7", "SelectedGun",
                                              "Muted", "Currentlevelsss", "GDPR"}));
    // Nothing is stored yet, so these are the defaults: 0 for coins but 1 for GDPR.
    EXPECT_EQ(preferences["coins"], 0);
    EXPECT_EQ(preferences["GDPR"], 1);
}

TEST_F(CommandTest, StartUpCreatesTheSessionAndStateSeesItWithoutTouchingIt) {
    const CommandRun first = run_sortie({"--data-dir", data_dir()});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("Save file created"));
    EXPECT_THAT(first.out, HasSubstr("No display found, so no window opens: the bot plays levels 1 "
                                     "to 3 headless instead"));
    EXPECT_THAT(read_text(temp_ / "data" / "sortie.log"),
                HasSubstr("[info] New Game Creation Successful --> " + save_file().string()));

    // Taken after the first start, so the comparison covers a real save, preference file and log.
    // Both the JSON and the text form of state run before the second snapshot.
    const auto before = snapshot(data_dir());
    const nlohmann::ordered_json state = state_json();
    const CommandRun text = run_sortie({"state", "--data-dir", data_dir()});
    EXPECT_EQ(snapshot(data_dir()), before);

    EXPECT_EQ(state["save"]["verified"], true);
    EXPECT_EQ(state["save"]["record"]["Level"], 1);
    EXPECT_EQ(state["save"]["record"]["Modes"], 2);
    EXPECT_THAT(text.out, HasSubstr("digest verifies"));
    EXPECT_THAT(text.out, Not(HasSubstr("Currentlevel: 0 (not stored)")));  // the bot chose levels

    // The same directory again: the save made by the first start must now be loaded and not
    // created anew.
    const CommandRun second = run_sortie({"--data-dir", data_dir()});
    EXPECT_THAT(second.out, HasSubstr("Save file loaded"));
}

TEST_F(CommandTest, StateReportsAHandEditWithoutRepairingIt) {
    ASSERT_EQ(run_sortie({"--data-dir", data_dir()}).status, 0);
    std::string text = read_text(save_file());
    // The searched text, quotes, colon and space included, is 10 characters long, so `value` is
    // the index of the first digit.
    const std::size_t value = text.find("\"Level2\": ") + 10;
    // Whatever level the bot reached becomes 9; built in steps for GCC 12's -Wrestrict.
    std::string edited = text.substr(0, value);
    edited += '9';
    // Continues from the comma after the old number, so a number of any length is replaced whole:
    // "Level2": 12, becomes "Level2": 9, and the rest of the file keeps its bytes.
    edited += text.substr(text.find(',', value));
    text = std::move(edited);
    std::ofstream(save_file(), std::ios::binary) << text;

    const nlohmann::ordered_json state = state_json();
    // The digest no longer matches the record, yet state still shows the edited 9 and leaves the
    // file as it was.
    EXPECT_EQ(state["save"]["verified"], false);
    EXPECT_EQ(state["save"]["record"]["Level2"], 9);
    EXPECT_EQ(read_text(save_file()), text);

    // It is the start, not state, that acts on the mismatch by resetting the save, after which the
    // digest verifies again.
    const CommandRun start = run_sortie({"--data-dir", data_dir()});
    EXPECT_THAT(start.out, HasSubstr("Save file reset"));
    EXPECT_EQ(state_json()["save"]["verified"], true);
}

TEST_F(CommandTest, StateListsStoredPreferencesAfterTheKnownOnes) {
    // The store is opened directly here with no start before it, so the test makes the directory
    // itself.
    fs::create_directory(data_dir());
    {
        // The block ends the store's life before the command opens the same file. The two known
        // keys get values unlike their defaults, 250 for 0 and 0 for 1, so a default cannot pass
        // for a stored value.
        auto store = storage::PreferenceStore::open(temp_ / "data" / "prefs.sqlite3");
        store.set_int("coins", 250);
        store.set_int("GDPR", 0);
        store.set_string("kit.Sensitivity", "high");
    }

    const nlohmann::ordered_json state = state_json();
    const CommandRun text = run_sortie({"state", "--data-dir", data_dir()});

    const auto& preferences = state["preferences"];
    EXPECT_EQ(preferences["coins"], 250);
    EXPECT_EQ(preferences["GDPR"], 0);
    EXPECT_EQ(preferences["kit.Sensitivity"], "high");
    EXPECT_EQ(preferences.back(), "high");  // other keys follow the known ones
    EXPECT_THAT(text.out, HasSubstr("coins: 250\n"));
    // Muted was never set, so the text form marks its default as not stored, while coins above
    // appears without the mark.
    EXPECT_THAT(text.out, HasSubstr("Muted: 0 (not stored)\n"));
    EXPECT_THAT(text.out, HasSubstr("kit.Sensitivity: \"high\"\n"));
}

TEST_F(CommandTest, UsageAndExitStatuses) {
    const CommandRun help = run_sortie({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("state"));
    EXPECT_THAT(help.out, HasSubstr("--data-dir"));

    const CommandRun version = run_sortie({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sortie 0.1.0\n");

    // A data directory is given along with the bad option, so the check further down can show that
    // refused usage creates nothing.
    const CommandRun unknown = run_sortie({"--no-such-option", "--data-dir", data_dir()});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.err, HasSubstr("--no-such-option"));
    EXPECT_EQ(run_sortie({"state", "--bogus"}).status, 2);
    EXPECT_FALSE(fs::exists(data_dir()));

    // --data-dir goes before or after the command word.
    EXPECT_EQ(run_sortie({"--data-dir", data_dir(), "state"}).status, 0);
    EXPECT_EQ(run_sortie({"state", "--data-dir", data_dir()}).status, 0);
}

TEST_F(CommandTest, DataDirectoryThatCannotBeMadeFails) {
    // A regular file stands where a parent directory is needed, so creating "data" below it must
    // fail whatever rights the user has.
    const fs::path blocker = temp_ / "blocker";
    std::ofstream(blocker) << "a file, not a directory";

    const CommandRun start = run_sortie({"--data-dir", (blocker / "data").string()});

    EXPECT_EQ(start.status, 1);
    EXPECT_THAT(start.err, HasSubstr((blocker / "data").string()));
    EXPECT_THAT(start.out, IsEmpty());
}

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Whatever stands in the way, both commands say what it is and exit 1, and the start-up's own
// failure lines reach the log whenever the log can be written.
TEST_F(CommandTest, ADataDirectoryTheNextRunCannotUseFailsBothCommands) {
    // One obstacle and what both commands must say about it. `arrange` receives the full data
    // directory path and puts the obstacle in place before either command runs.
    struct Case {
        std::string name;
        std::function<void(const fs::path& dir)> arrange;
        std::string dir;          // relative to the temp directory
        std::string start_error;  // in the start-up's standard error or its log
        std::string state_error;
        bool logged;  // the failure is in sortie.log too
    };
    const auto file_at = [](const fs::path& path) { std::ofstream(path) << "in the way"; };
    const std::vector<Case> cases = {
        {"data directory is a file", [&](const fs::path& d) { file_at(d); }, "data",
         "Not a directory", "is not a directory; the next run cannot start", false},
        {"data directory below a file", [&](const fs::path& d) { file_at(d.parent_path()); },
         "blocker/data", "Not a directory", "cannot be created", false},
        {"save file is a directory",
         [](const fs::path& d) { fs::create_directories(d / "SavedGame.json"); }, "data",
         "The session did not start", "the next run cannot load progress", true},
        {"preference file is a directory",
         [](const fs::path& d) { fs::create_directories(d / "prefs.sqlite3"); }, "data",
         "Is a directory", "is not a regular file", true},
        {"log file is a directory",
         [](const fs::path& d) { fs::create_directories(d / "sortie.log"); }, "data",
         "Is a directory", "is not a regular file; the next run cannot start", false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the temp directory is emptied and made again under the
        // same path; otherwise the file left by one case would block the next.
        fs::remove_all(temp_.path());
        fs::create_directories(temp_.path());
        const fs::path dir = temp_ / c.dir;
        c.arrange(dir);

        const CommandRun start = run_sortie({"--data-dir", dir.string()});
        EXPECT_EQ(start.status, 1) << c.name;
        // In some cases the log is itself a directory, or the data directory is a file. The test
        // for a regular file is false in both, and the log then counts as empty.
        const std::string log =
            fs::is_regular_file(dir / "sortie.log") ? read_text(dir / "sortie.log") : "";
        EXPECT_THAT(start.err + log, HasSubstr(c.start_error)) << c.name;
        // A start may report to its log alone, so these checks apply when standard error has text.
        // The reason must then appear exactly once, which catches a failure printed again by an
        // outer layer.
        if (!start.err.empty()) {
            EXPECT_THAT(start.err, ::testing::StartsWith("[error] ")) << c.name;
            EXPECT_EQ(count_of(start.err, c.start_error), 1U) << c.name << ": " << start.err;
        }
        if (c.logged) {
            EXPECT_THAT(log, HasSubstr("[error] ")) << c.name;
            EXPECT_THAT(log, HasSubstr(c.start_error)) << c.name;
        }

        if (!c.state_error.empty()) {
            // The snapshot covers the whole temp directory because `dir` can be a plain file,
            // which a directory iterator cannot open, and because the blocker may lie outside
            // `dir`.
            const auto before = snapshot(temp_.path());
            const CommandRun state = run_sortie({"state", "--data-dir", dir.string()});
            EXPECT_EQ(state.status, 1) << c.name;
            EXPECT_THAT(state.err, HasSubstr("[error] ")) << c.name;
            EXPECT_THAT(state.err, HasSubstr(c.state_error)) << c.name;
            // State must not promise a new game when the next run could not start one.
            EXPECT_THAT(state.out, Not(HasSubstr("the next run starts a new game"))) << c.name;
            EXPECT_EQ(snapshot(temp_.path()), before) << c.name;
        }
    }
}

TEST_F(CommandTest, AnEmptyDataDirectoryIsBadUsage) {
    // An empty value is refused with status 2 for the plain start and for state alike.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--data-dir", ""}, {"state", "--data-dir", ""}}) {
        const CommandRun result = run_sortie(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_THAT(result.err, HasSubstr("must not be empty"));
    }
}

TEST_F(CommandTest, AnUnreadablePreferenceFileIsReportedThenKeptAsideByTheNextStart) {
    ASSERT_EQ(run_sortie({"--data-dir", data_dir()}).status, 0);
    const fs::path preference_file = temp_ / "data" / "prefs.sqlite3";
    // Replaces the whole file with 3000 letters, which lack the header SQLite expects. The start
    // before it leaves a valid save and log, so the preference file is the one thing broken.
    std::ofstream(preference_file, std::ios::binary | std::ios::trunc) << std::string(3000, 'z');

    const auto before = snapshot(data_dir());
    const CommandRun state = run_sortie({"state", "--data-dir", data_dir()});
    // An unreadable preference file does not make state fail: it exits with 0, gives the reason
    // and falls back to the defaults.
    EXPECT_EQ(state.status, 0) << state.err;
    EXPECT_THAT(state.out, HasSubstr("the file is unreadable: file is not a database"));
    EXPECT_THAT(state.out, HasSubstr("coins: 0 (not stored)"));
    EXPECT_EQ(state_json()["preferences_unreadable"], "file is not a database (no SQLite header)");
    EXPECT_EQ(snapshot(data_dir()), before);

    const CommandRun start = run_sortie({"--data-dir", data_dir()});
    EXPECT_EQ(start.status, 0) << start.err;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(data_dir())) {
        // The end of the kept file's name is not known in advance, so it is found by its prefix.
        if (entry.path().filename().string().starts_with("prefs.sqlite3.unreadable-")) {
            kept.push_back(entry.path());
        }
    }
    // Stops the test here unless there is exactly one kept file, since kept[0] is read below.
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(read_text(kept[0]), std::string(3000, 'z'));
    EXPECT_THAT(read_text(temp_ / "data" / "sortie.log"),
                HasSubstr("[error] Preference file " + preference_file.string() +
                          " is unreadable (file is not a database (no SQLite header)); it was "
                          "kept as " +
                          kept[0].string()));
    // The start has put a readable preference file in place, so state no longer gives the reason
    // key.
    EXPECT_FALSE(state_json().contains("preferences_unreadable"));
}

TEST_F(CommandTest, EveryFileInTheDataDirectoryIsOwnerOnly) {
    // With a mask of 0 the files show the very mode they were created with. Under a mask of 077 a
    // file asked for with 0666 would come out as 0600 and pass by luck. The old mask is restored
    // straight after the run, before an assertion can leave the test.
    const mode_t previous = ::umask(0);
    const CommandRun start = run_sortie({"--data-dir", data_dir()});
    ::umask(previous);
    ASSERT_EQ(start.status, 0) << start.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(data_dir())) {
        names.push_back(entry.path().filename().string());
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        // The mask 0777 drops the file type bits, leaving the permissions: 0600 is read and write
        // for the owner and nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600U) << entry.path();
    }
    // Guards against a loop that passed because it saw no files. Other files may exist as well,
    // and the loop has checked their modes too.
    EXPECT_THAT(names, ::testing::IsSupersetOf({"SavedGame.json", "prefs.sqlite3", "sortie.log"}));
}

}  // namespace
}  // namespace sortie::app
