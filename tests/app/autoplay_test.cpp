/*
 * Runs the program's commands through run_sortie and checks exit status, both output streams and
 * the files left in a data directory. Most tests play levels with autoplay, then read the stored
 * result back with the state command and compare it with the run's own summary. Each fixture test
 * has its own temporary directory, so its first run there starts as a new player, and a second run
 * on the same directory continues from the first. The usage tests at the end need no fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "command_run.hpp"
#include "game/content_dir.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

using sortie::testing::read_text;

/// The run's log lines and summary with what differs between two data directories taken out.
std::string transcript(const CommandRun& run, const std::string& data_dir) {
    nlohmann::json summary = nlohmann::json::parse(run.out);
    summary.erase("wall_seconds");
    summary.erase("game_seconds");
    for (nlohmann::json& level : summary["levels"]) {
        level.erase("wall_seconds");
        level.erase("cpu_seconds");
        level.erase("resident_kib");
    }
    std::string log = run.err;
    // The search resumes where the last replacement was made. The marker does not contain the
    // directory, so every pass removes one occurrence and the loop ends.
    for (auto at = log.find(data_dir); at != std::string::npos; at = log.find(data_dir, at)) {
        log.replace(at, data_dir.size(), "<data>");
    }
    return log + summary.dump();
}

class AutoplayTest : public ::testing::Test {
  protected:
    // Different names give one test several independent players, each with its own save.
    [[nodiscard]] std::string data_dir(const std::string& name = "data") const {
        return (temp_ / name).string();
    }
    [[nodiscard]] nlohmann::json state(const std::string& dir) const {
        const CommandRun run = run_sortie({"state", "--json", "--data-dir", dir});
        // ASSERT_EQ cannot be used here, since it needs a function that returns void. A failed
        // command is therefore recorded and parsing still goes ahead.
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    testing::TempDir temp_;
};

TEST_F(AutoplayTest, FiveLevelsPayTheirKillsAndTheShopBalances) {
    const CommandRun run = run_sortie(
        {"autoplay", "--levels", "1-5", "--seed", "3", "--json", "--data-dir", data_dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json summary = nlohmann::json::parse(run.out);
    EXPECT_EQ(summary["seed"], 3);

    int won = 0;
    int paid = 0;
    int previous_level = 0;
    for (const nlohmann::json& level : summary["levels"]) {
        const int kills = level["kills"];
        const int headshots = level["headshots"];
        // Each kill is worth 50 and each headshot 100 on top: 4 kills with 1 headshot make 200 +
        // 100 = 300. This is checked for lost levels too.
        EXPECT_EQ(level["coins"], 50 * kills + 100 * headshots) << level.dump();
        // Equality is allowed, so the same level may appear again, for instance after a loss.
        EXPECT_GE(level["level"].get<int>(), previous_level) << "levels are played in order";
        previous_level = level["level"];
        // A lost level still lists its coins but must not be marked as paid, which is why only won
        // levels are added to the sum below.
        EXPECT_EQ(level["paid"], level["result"] == "won") << level.dump();
        if (level["result"] == "won") {
            ++won;
            paid += level["coins"].get<int>();
        } else {
            EXPECT_EQ(level["result"], "lost");
        }
    }
    EXPECT_GE(won, 1);

    const int balance = summary["balance"];
    // The sum has no opening balance, so it relies on a fresh data directory. With 900 paid, 200
    // rewarded, 100 free and 500 spent, the balance must be 700.
    EXPECT_EQ(balance, paid + summary["rewarded"].get<int>() + summary["free_coins"].get<int>() -
                           summary["spent"].get<int>());
    EXPECT_FALSE(summary.contains("stopped")) << summary.dump();
    const nlohmann::json stored = state(data_dir())["preferences"];
    EXPECT_EQ(stored["coins"], balance);
    // A new player starts with level 1 open and each win opens one more, so four wins store 5.
    EXPECT_EQ(stored["Currentlevel"], 1 + won);
}

TEST_F(AutoplayTest, TheCampaignOfLevels1To19Completes) {
    const CommandRun run = run_sortie(
        {"autoplay", "--levels", "1-19", "--seed", "7", "--json", "--data-dir", data_dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json levels = nlohmann::json::parse(run.out)["levels"];
    // Has to stop the test on failure, because back() on an empty array is undefined.
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back()["level"], 19);
    EXPECT_EQ(levels.back()["result"], "won");
    // The stored number is the next level to play, one past the last one won.
    EXPECT_EQ(state(data_dir())["preferences"]["Currentlevel"], 20);
}

TEST_F(AutoplayTest, TheSameSeedPlaysTheSameRun) {
    const std::vector<std::string> common{"autoplay", "--levels", "1-2", "--seed", "11", "--json"};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--data-dir", data_dir("first")});
    std::vector<std::string> second = common;
    // A directory of its own keeps the second run from continuing the first one's save, which
    // would change what it plays.
    second.insert(second.end(), {"--data-dir", data_dir("second")});

    const CommandRun one = run_sortie(first);
    const CommandRun two = run_sortie(second);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    // The two directory paths appear in the logs, so the raw output would differ even when the
    // play is identical.
    EXPECT_EQ(transcript(one, data_dir("first")), transcript(two, data_dir("second")));
}

TEST_F(AutoplayTest, TheTableAloneGoesToStandardOutputAndTheLogLinesToStandardError) {
    const CommandRun run = run_sortie({"autoplay", "--levels", "1", "--data-dir", data_dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("[info] New Game Creation Successful --> "));
    EXPECT_THAT(run.out, ::testing::StartsWith("Level  Result"));
    // Keeping log lines off standard output lets the table be piped on its own.
    EXPECT_THAT(run.out, Not(HasSubstr("[info]")));
    EXPECT_THAT(run.out, HasSubstr("balance"));
    EXPECT_THAT(testing::read_text(temp_ / "data" / "sortie.log"),
                HasSubstr("New Game Creation Successful --> "));
}

TEST_F(AutoplayTest, AHandEditedSaveIsResetAtTheNextStart) {
    ASSERT_EQ(run_sortie({"autoplay", "--levels", "1", "--data-dir", data_dir()}).status, 0);
    const std::string save = (temp_ / "data" / "SavedGame.json").string();
    // Changes one stored value behind the program's back. The pattern accepts any number, so it
    // does not depend on what the first run saved for Level2.
    const std::string text = std::regex_replace(testing::read_text(save),
                                                std::regex("\"Level2\": [0-9]+"), "\"Level2\": 9");
    // The temporary stream is closed at the end of this statement, so the edited file is complete
    // before the next run reads it.
    std::ofstream(save, std::ios::trunc) << text;

    const CommandRun next = run_sortie({"autoplay", "--levels", "1", "--data-dir", data_dir()});
    EXPECT_THAT(next.err,
                HasSubstr("[warning] Save file modification detected, Resetting your progress !"));
    // After the reset and another run, the save on disk must pass its own check again.
    EXPECT_EQ(state(data_dir())["save"]["verified"], true);
}

TEST_F(AutoplayTest, TheRemindersAreScheduledOnceAndASecondStartSchedulesNone) {
    ASSERT_EQ(run_sortie({"autoplay", "--levels", "1", "--data-dir", data_dir()}).status, 0);
    const nlohmann::json first = state(data_dir())["notifications"];
    // One thank-you and five invitations. Stopping here on a wrong count protects the fixed
    // indices below, as reading past the end of a const array is undefined.
    ASSERT_EQ(first.size(), 6U) << first.dump();
    EXPECT_EQ(first[0]["title"], "Thanks for Downloading");
    EXPECT_EQ(first[0]["delay_seconds"], 21600);
    EXPECT_EQ(first[5]["message"], ",Go Kill them");
    // The last entry is the longest delay, 9 x 86400 seconds.
    EXPECT_EQ(first[5]["delay_seconds"], 777600);
    const fs::path schedule = temp_ / "data" / "notifications.json";
    const std::string before = read_text(schedule);

    ASSERT_EQ(run_sortie({"autoplay", "--levels", "1", "--data-dir", data_dir()}).status, 0);
    // Comparing the whole file also catches a second start that rewrites the schedule with the
    // same number of entries but other contents.
    EXPECT_EQ(read_text(schedule), before);
    EXPECT_EQ(state(data_dir())["notifications"], first);
}

TEST_F(AutoplayTest, ARunThatStopsShortSaysWhereAndWhyAndFails) {
    // A fresh player has only level 1 open.
    const CommandRun locked =
        run_sortie({"autoplay", "--levels", "2-3", "--json", "--data-dir", data_dir()});
    // Status 1 means the run began and could not finish; the usage tests below expect 2 for bad
    // arguments.
    EXPECT_EQ(locked.status, 1);
    const nlohmann::json summary = nlohmann::json::parse(locked.out);
    EXPECT_EQ(summary["stopped"],
              nlohmann::json({{"level", 2}, {"reason", "level 2 is not unlocked yet"}}));
    EXPECT_THAT(locked.err, HasSubstr("stopped short at level 2: level 2 is not unlocked yet"));

    // The refused run won nothing, so level 2 is still locked in the same directory and the table
    // form can be checked against it.
    const CommandRun table = run_sortie({"autoplay", "--levels", "2", "--data-dir", data_dir()});
    EXPECT_EQ(table.status, 1);
    EXPECT_THAT(table.out, HasSubstr("The run stopped short at level 2"));

    // Level selection with a button for level 1 only: the bot goes by the scene's own list.
    const fs::path scenes = temp_ / "scenes";
    // The edit is made on a copy, so the scenes other tests load stay as they are.
    fs::copy(game::default_scene_dir(), scenes);
    nlohmann::json selection = nlohmann::json::parse(read_text(scenes / "LevelSelection.json"));
    for (nlohmann::json& component : selection["objects"][0]["components"]) {
        if (component["type"] == "LevelSelection") {
            component["LevelButtons"] = nlohmann::json::array({"Canvas/Page1/Level1"});
        }
    }
    std::ofstream(scenes / "LevelSelection.json", std::ios::trunc) << selection.dump();
    const CommandRun buttonless = run_sortie({"autoplay", "--levels", "2", "--json", "--scene-dir",
                                              scenes.string(), "--data-dir", data_dir("other")});
    EXPECT_EQ(buttonless.status, 1);
    // Level 2 is locked for this new player as well, yet the reason names the button. The missing
    // button must therefore be noticed before the lock.
    EXPECT_EQ(
        nlohmann::json::parse(buttonless.out)["stopped"],
        nlohmann::json({{"level", 2}, {"reason", "level selection has no button for level 2"}}));
}

TEST_F(AutoplayTest, RoundsGetAColumn) {
    const CommandRun run =
        run_sortie({"autoplay", "--levels", "1", "--rounds", "2", "--data-dir", data_dir()});
    EXPECT_THAT(run.out, ::testing::StartsWith("Round  Level  Result"));
    // Finds the row for round 2, level 1. Each number is padded to its heading plus two spaces, 7
    // characters for both Round and Level.
    EXPECT_THAT(run.out, HasSubstr("\n2      1      "));
    // Uses a separate directory so that the JSON run also starts as a new player.
    const CommandRun json = run_sortie(
        {"autoplay", "--levels", "1", "--rounds", "2", "--json", "--data-dir", data_dir("json")});
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    for (const nlohmann::json& level : summary["levels"]) {
        EXPECT_TRUE(level.contains("round")) << level.dump();
    }
}

TEST(AutoplayUsage, EveryCommandAnswersHelpAndVersion) {
    // `play` hands its words to the window program, which answers them itself.
    for (const char* command : {"autoplay", "check", "state"}) {
        const CommandRun version = run_sortie({command, "--version"});
        EXPECT_EQ(version.status, 0) << command;
        // The version output must match to the last character, newline included, while the help
        // text only has to mention one shared option.
        EXPECT_EQ(version.out, "sortie 0.1.0\n") << command;
        const CommandRun help = run_sortie({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_THAT(help.out, HasSubstr("--data-dir")) << command;
    }
}

TEST(AutoplayUsage, BadLevelsAndSkillAreUsageErrors) {
    // Covers a reversed range, a range starting below level 1, a word in place of a number, and a
    // skill of 1.5. The bad value is at index 2 in each list, which the failure message prints.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"autoplay", "--levels", "5-2"},
          std::vector<std::string>{"autoplay", "--levels", "0-3"},
          std::vector<std::string>{"autoplay", "--levels", "x"},
          std::vector<std::string>{"autoplay", "--skill", "1.5"}}) {
        EXPECT_EQ(run_sortie(args).status, 2) << args[2];
    }
    // This range is well formed but runs past level 20, so the message has to state which levels
    // exist.
    const CommandRun beyond = run_sortie({"autoplay", "--levels", "18-21"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_THAT(beyond.err, HasSubstr("which has levels 1-20"));
}

}  // namespace
}  // namespace sortie::app
