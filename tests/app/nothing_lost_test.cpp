/*
 * Runs the sortie command against a data directory inside a temporary one and checks two promises:
 * progress that cannot be written ends the run with status 1, and the state command reads without
 * changing anything on disk. Several tests first play a level so the directory holds real files,
 * then damage, lock or fill something in it and run the command again. The evidence is the exit
 * status, the text or JSON report, the session log, and a snapshot of the directory compared
 * before and after. Each test starts from the fixture's fresh directory, and the tests that loop
 * over cases rebuild it themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "command_run.hpp"
#include "file_size_limit.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/storage/session_lock.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using sortie::testing::read_text;

// Changes a preference file behind the game's back, on a connection that is closed again before
// the command under test opens the file. The ASSERT returns from this helper only, so after a
// failed open the calling test still goes on.
void edit(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

class NothingLost : public ::testing::Test {
  protected:
    // With neither display variable set, a bare start has no X11 or Wayland display to open a
    // window on, so these tests behave alike on a desktop and on a build machine.
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        fs::create_directory(dir());
    }

    // A subdirectory rather than the temporary directory itself, so a test can delete and recreate
    // it, or change its mode, while temp_ stays in place.
    [[nodiscard]] fs::path dir() const { return temp_ / "data"; }

    /// Every file with its bytes and mode, to show a command changed nothing.
    [[nodiscard]] std::map<std::string, std::string> snapshot() const {
        // Keyed by full path, so an added, removed or renamed entry makes two snapshots differ
        // just as changed bytes do. Timestamps are not recorded.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir())) {
            // lstat describes the entry itself, so a symbolic link is recorded with its own mode
            // and not its target's. The struct starts zeroed, so an entry that cannot be examined
            // is recorded with mode 0.
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            // st_mode carries the file type beside the permission bits: a regular file with mode
            // 0600 gives the prefix "33152:", and a directory put in its place would give another
            // number. Only regular files are read, because opening a FIFO would block.
            files[entry.path().string()] = std::to_string(info.st_mode) + ":" +
                                           (entry.is_regular_file() ? read_text(entry.path()) : "");
        }
        return files;
    }

    // Plays just the first level unless told otherwise, which is enough to put the game's files in
    // place.
    [[nodiscard]] CommandRun autoplay(const std::string& levels = "1-1") const {
        return run_sortie({"autoplay", "--levels", levels, "--data-dir", dir().string()});
    }
    [[nodiscard]] CommandRun autoplay_json(const std::string& levels = "1-1") const {
        return run_sortie({"autoplay", "--levels", levels, "--json", "--data-dir", dir().string()});
    }
    [[nodiscard]] CommandRun state() const {
        return run_sortie({"state", "--data-dir", dir().string()});
    }

    testing::TempDir temp_;
};

/// The level where a run that could not save says it stopped; its JSON gives the error line's
/// reason word for word, and the status is 1.
std::int32_t level_stopped_for_saving(const CommandRun& run, const std::string& why) {
    EXPECT_EQ(run.status, 1) << why;
    // Output that is not JSON makes parse throw, which fails the test there and then.
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // Checked before indexing, because operator[] on a const json object requires the key to
    // exist.
    if (!report.contains("stopped")) {
        ADD_FAILURE() << why << ": no stop in " << run.out;
        // Callers expect a level of 1 or more, so 0 makes their own check fail as well.
        return 0;
    }
    const std::string reason = report["stopped"]["reason"];
    EXPECT_THAT(reason, HasSubstr("Progress is not being saved, so the run stops: ")) << why;
    // The newline is part of the match, so the error line must end exactly where the JSON's reason
    // ends.
    EXPECT_THAT(run.err, HasSubstr("[error] " + reason + "\n")) << why;
    return report["stopped"]["level"];
}

// Autoplay and a bare start once played on and exited 0 while nothing they won was kept.
TEST_F(NothingLost, ASessionThatCannotSaveEndsWithStatusOneBeforePlay) {
    const fs::path save = dir() / "SavedGame.json";
    // Each blocker puts something other than a regular file at the save's path. The link to itself
    // can never be resolved: following it ends in a loop error. An ASSERT inside a lambda leaves
    // only that lambda.
    const std::vector<std::pair<std::string, std::function<void()>>> blockers = {
        {"a directory", [&] { fs::create_directory(save); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(save.c_str(), 0600), 0); }},
        {"a link to itself", [&] { fs::create_symlink(save, save); }},
    };
    for (const auto& [name, block] : blockers) {
        // The previous blocker still occupies the path, and creating the next one over it would
        // fail, so every pass starts from an empty directory.
        fs::remove_all(dir());
        fs::create_directory(dir());
        block();
        const CommandRun play = autoplay();
        EXPECT_EQ(play.status, 1) << name;
        EXPECT_THAT(play.err,
                    HasSubstr("Progress is not being saved, so the run stops: the save file"))
            << name;
        EXPECT_THAT(play.out, HasSubstr("(no level was played)")) << name;
        // The run is asked for level 1-1 and stops before playing it, so the reported level is 1.
        EXPECT_EQ(level_stopped_for_saving(autoplay_json(), name), 1) << name;
        // With no subcommand the reason is looked for in the session log rather than in the
        // printed output.
        const CommandRun start = run_sortie({"--data-dir", dir().string()});
        EXPECT_EQ(start.status, 1) << name;
        EXPECT_THAT(read_text(dir() / "sortie.log"), HasSubstr("progress cannot be saved")) << name;
    }
}

TEST_F(NothingLost, ADiskThatFillsDuringARunStopsItWithStatusOne) {
    ASSERT_EQ(autoplay().status, 0);  // files in place, so the limit bites on the run's writes
    // Declared outside the inner block so that the limit has gone out of scope before the results
    // are checked.
    CommandRun play;
    {
        // Room for the files as they are and the index SQLite maps beside the store, not for
        // the writes the levels make.
        const sortie::testing::FileSizeLimit limit(64 * 1024);
        play = autoplay_json("1-3");
    }
    EXPECT_THAT(play.err, HasSubstr("Progress is not being saved, so the run stops: a preference "
                                    "could not be stored"));
    // Which of the three levels meets the limit depends on how much each one writes, so only the
    // range is checked.
    const std::int32_t level = level_stopped_for_saving(play, "a full disk");
    EXPECT_GE(level, 1);
    EXPECT_LE(level, 3);
}

TEST_F(NothingLost, ASecondSessionIsRefusedWhileStateStillReads) {
    ASSERT_EQ(autoplay().status, 0);
    // Held by the test process until the test ends, which is why the refusal below must name
    // getpid() as the other session.
    const storage::SessionLock running = storage::SessionLock::acquire(dir());

    const CommandRun second = autoplay();
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.err,
                HasSubstr("another sortie session (process " + std::to_string(::getpid()) +
                          ") is using the data directory"));
    EXPECT_EQ(run_sortie({"--data-dir", dir().string()}).status, 1);

    // Taken after the two refused starts, so the comparison below measures state alone.
    const auto before = snapshot();
    const CommandRun reading = state();
    EXPECT_EQ(reading.status, 0) << reading.err;
    EXPECT_THAT(reading.out, HasSubstr("a game is running on this data directory now"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of every file,
    // databases included.
    EXPECT_TRUE(snapshot() == before);
}

// A game killed mid-session leaves its -wal and -shm; state reads them and writes neither.
TEST_F(NothingLost, StateBesideAKilledSessionChangesNoByte) {
    ASSERT_EQ(autoplay().status, 0);
    // The child plays the killed game. It leaves through _exit, which runs no destructors, so its
    // store is never closed; SQLite normally checkpoints and deletes the -wal file when the last
    // connection closes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = storage::PreferenceStore::open(dir() / "prefs.sqlite3");
        store.set_int("coins", 4321);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Without a leftover log the checks below would pass without testing anything.
    ASSERT_TRUE(fs::exists(dir() / "prefs.sqlite3-wal"));
    // The order matters: the first pass needs the -shm index that the second one deletes, and
    // nothing puts it back.
    for (const bool without_index : {false, true}) {
        if (without_index) {
            fs::remove(dir() / "prefs.sqlite3-shm");
        }
        // Taken after the index is removed, so a state command that recreated it would be caught.
        const auto before = snapshot();
        const CommandRun reading = state();
        EXPECT_EQ(reading.status, 0) << reading.err;
        // Only the child ever set 4321, and it never closed its store, so this balance shows that
        // state saw the unfinished session's write.
        EXPECT_THAT(reading.out, HasSubstr("Coins: 4321"));
        EXPECT_TRUE(snapshot() == before) << "without the index: " << without_index;
    }
}

// What state predicts is what the next start does.
TEST_F(NothingLost, StatePredictsTheNextRun) {
    struct Case {
        std::string name;
        // Damages a directory that already holds the files of one successful run.
        std::function<void(const fs::path&)> arrange;
        // Expected twice: from state, and from the autoplay that follows it.
        int status;
        // Looked for in output and errors together, so a case need not say which stream carries
        // the message.
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a view named prefs",
         [](const fs::path& d) {
             // The view has the columns key, kind and value, so it can be queried like the table,
             // but SQLite refuses an INSERT into a view that has no INSTEAD OF trigger.
             edit(d / "prefs.sqlite3",
                  "DROP TABLE prefs; CREATE TABLE t (key, kind, value); "
                  "CREATE VIEW prefs AS SELECT * FROM t");
         },
         1, "because it is a view"},
        {"a broken trigger",
         [](const fs::path& d) {
             // The table must exist while the trigger is made and is dropped afterwards. The
             // trigger then stays in the schema, and its missing table matters only when an insert
             // fires it, so reading alone would not reveal it.
             edit(d / "prefs.sqlite3",
                  "CREATE TABLE gone (a); CREATE TRIGGER t AFTER INSERT ON prefs BEGIN "
                  "INSERT INTO gone VALUES (1); END; DROP TABLE gone");
         },
         1, "no such table: main.gone"},
        {"a trigger that refuses every set",
         [](const fs::path& d) {
             // RAISE(ABORT) in a BEFORE INSERT trigger cancels the insert, while reads go on
             // working.
             edit(d / "prefs.sqlite3",
                  "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
         },
         1, "a value cannot be stored"},
        {"a garbage hot journal",
         [](const fs::path& d) {
             // 3000 repeated letters do not form a valid journal header, so there is nothing to
             // roll back and the next run is expected to succeed. The temporary stream closes at
             // the end of the statement, so the bytes are in the file before state runs.
             std::ofstream(d / "prefs.sqlite3-journal", std::ios::binary) << std::string(3000, 'j');
         },
         0, "a rollback journal lies beside the preference file"},
        {"a log that is a directory",
         [](const fs::path& d) {
             // The file has to go first, since a directory cannot be created over it.
             fs::remove(d / "sortie.log");
             fs::create_directory(d / "sortie.log");
         },
         1, "the log"},
        {"a lock that is a directory",
         [](const fs::path& d) {
             fs::remove(d / "sortie.lock");
             fs::create_directory(d / "sortie.lock");
         },
         1, "the session lock"},
    };
    for (const Case& c : cases) {
        // Damage from one case must not reach the next, so each one gets a new directory and a new
        // successful run.
        fs::remove_all(dir());
        fs::create_directory(dir());
        ASSERT_EQ(autoplay().status, 0) << c.name;
        c.arrange(dir());
        const auto before = snapshot();
        const CommandRun reading = state();
        EXPECT_TRUE(snapshot() == before) << c.name;
        EXPECT_EQ(reading.status, c.status) << c.name << "\n" << reading.out << reading.err;
        EXPECT_THAT(reading.out + reading.err, HasSubstr(c.said)) << c.name;
        // Runs last because playing writes to the directory: any earlier, and state would be
        // judging what autoplay had left behind.
        EXPECT_EQ(autoplay().status, c.status) << c.name;
    }
}

TEST_F(NothingLost, StateSummarisesForThePlayerAndKeepsTheTerminalSafe) {
    ASSERT_EQ(autoplay().status, 0);
    {
        // The block closes the store before state opens the same file.
        auto store = storage::PreferenceStore::open(dir() / "prefs.sqlite3");
        store.set_int("coins", 1100);
        store.set_int("Gun2", 1);
        store.set_int("Gun5", 1);
        store.set_int("SelectedGun", 5);
        store.set_int("Muted", 1);
        store.set_int("GDPR", 0);
    }
    std::ofstream(dir() / "notifications.json", std::ios::trunc)
        << R"({"notifications": [{"id": 1, "title": "Come \u001b[31mback", "message": "m",)"
           R"( "small_icon": "bell", "large_icon": "application",)"
           R"( "small_icon_color": [0, 0.6, 1, 1], "scheduled_at": 1, "due_at": 253402300000}]})";

    const CommandRun text = state();
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::StartsWith("Summary:\n  Coins: 1100 (the save file's own "
                                                "\"Coins\", 0, is an old field"));
    for (const std::string line :
         {"  Guns owned: gun 2, 5\n", "  Gun chosen: shop entry 5\n", "  Sound: off (muted)\n",
          "  Ad consent: not given", "  Next reminder: \"Come \\x1b[31mback\" at 9999-12-31T"}) {
        EXPECT_THAT(text.out, HasSubstr(line));
    }
    // The title must show the escape as the four characters \x1b. A raw escape byte would let a
    // reminder's text control the terminal.
    EXPECT_THAT(text.out, Not(HasSubstr("\x1b")));
    EXPECT_LT(text.out.find("Summary:"), text.out.find("Preferences"));

    // ordered_json keeps the keys in the order they were printed. The plain json type sorts them,
    // so begin() could not show that the summary comes first.
    const auto json = nlohmann::ordered_json::parse(
        run_sortie({"state", "--json", "--data-dir", dir().string()}).out);
    EXPECT_EQ(json.begin().key(), "summary");
    EXPECT_EQ(json["summary"]["coins"], 1100);
    EXPECT_EQ(json["summary"]["guns_owned"], nlohmann::ordered_json({2, 5}));

    // A lone brace is cut-off JSON. The report must still parse, with the trouble told under a key
    // of its own.
    std::ofstream(dir() / "notifications.json", std::ios::trunc) << "{";
    const auto broken = nlohmann::ordered_json::parse(
        run_sortie({"state", "--json", "--data-dir", dir().string()}).out);
    EXPECT_THAT(broken["notifications_problem"].get<std::string>(), HasSubstr("not valid JSON"));
}

TEST_F(NothingLost, EveryKindOfStrayTemporaryIsSweptAtStart) {
    ASSERT_EQ(autoplay().status, 0);
    // One leftover for each of three files, named with a leading dot, the file's name, ".tmp-" and
    // sixteen hexadecimal digits.
    const std::vector<std::string> strays = {".notifications.json.tmp-0123456789abcdef",
                                             ".prefs.sqlite3.tmp-0123456789abcdef",
                                             ".SavedGame.json.tmp-0123456789abcdef"};
    for (const std::string& name : strays) {
        std::ofstream(dir() / name) << "cut off";
    }
    ASSERT_EQ(autoplay().status, 0);
    for (const std::string& name : strays) {
        EXPECT_FALSE(fs::exists(dir() / name)) << name;
    }
}

TEST_F(NothingLost, ADataDirectoryOthersCanWriteToIsWarnedAbout) {
    // chmod sets the mode exactly, whereas a mode given while creating a directory is narrowed by
    // the umask.
    ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
    ASSERT_EQ(autoplay().status, 0);
    EXPECT_THAT(read_text(dir() / "sortie.log"),
                HasSubstr("[warning] The data directory " + dir().string() +
                          " is not private: everyone can write to it"));
    // The session put its warning in the log; state gives the same news in its own output.
    EXPECT_THAT(state().out, HasSubstr("Note: the data directory is not private"));
}

}  // namespace
}  // namespace sortie::app
