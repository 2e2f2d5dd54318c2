/*
 * Runs the balance command in process and compares its tables, JSON results and exit statuses. One
 * sweep is played on one worker, on three workers and in three shards that are then merged, with
 * the one-worker run as the reference for the others. Files written by earlier steps feed the
 * later merges, so the order of runs within a test matters. The usage test separates requests
 * refused with status 2 from files that fail with status 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "command_run.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using sortie::testing::read_text;

/// The table without the closing line, which tells the time taken.
std::string table_of(const CommandRun& run) {
    // Searches backwards for the last " plays (", then for the line break before it, and keeps the
    // text up to and including that break. The closing line has to go because its time can differ
    // between equal sweeps.
    return run.out.substr(0, run.out.rfind('\n', run.out.rfind(" plays (")) + 1);
}

class BalanceTest : public ::testing::Test {
  protected:
    [[nodiscard]] std::string file(const std::string& name) const {
        return (temp_ / name).string();
    }
    testing::TempDir temp_;
};

const std::vector<std::string> kSweep{"balance", "--levels", "4-5",    "--seeds",
                                      "4",       "--skill",  "0.3,0.9"};

// The lists are taken by value, so kSweep stays unchanged and each run starts from the same
// options.
std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(BalanceTest, TheSameSeedsGiveTheSameTableOnOneWorkerOnManyAndAcrossShards) {
    const CommandRun one = run_sortie(with(kSweep, {"--jobs", "1", "--json", file("one.json")}));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_THAT(one.out, StartsWith("Level  Skill    Plays    Won  Attempts  Median time"));
    EXPECT_THAT(one.out, HasSubstr("\n4      0.3          4 "));
    // Two levels times four seeds times two skills make 16 plays, so a table row, one level at one
    // skill, covers 4.
    EXPECT_THAT(one.out, HasSubstr("16 plays (levels 4-5, 4 seeds, 2 skills)"));

    const CommandRun many = run_sortie(with(kSweep, {"--jobs", "3", "--json", file("many.json")}));
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(table_of(many), table_of(one));
    const nlohmann::json results = nlohmann::json::parse(read_text(file("one.json")))["results"];
    EXPECT_EQ(results.size(), 16U);
    EXPECT_EQ(nlohmann::json::parse(read_text(file("many.json")))["results"], results);

    for (const char* shard : {"1/3", "2/3", "3/3"}) {
        // The shard text holds a slash, so the file name takes just its first character: "2/3"
        // writes shard-2.json.
        const std::string name = file(std::string("shard-") + shard[0] + ".json");
        ASSERT_EQ(run_sortie(with(kSweep, {"--shard", shard, "--json", name})).status, 0) << shard;
    }
    // Shards go in as 3, 1, 2 to show that their order does not matter. The output must equal the
    // table without its closing line, so a merge prints no time taken.
    const CommandRun merged =
        run_sortie({"balance", "merge", file("shard-3.json"), file("shard-1.json"),
                    file("shard-2.json"), "--json", file("merged.json")});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, table_of(one));
    EXPECT_EQ(nlohmann::json::parse(read_text(file("merged.json")))["results"], results);

    // Shard 1 repeats plays already in one.json, and the merge must refuse the overlap.
    const CommandRun twice =
        run_sortie({"balance", "merge", file("shard-1.json"), file("one.json")});
    EXPECT_EQ(twice.status, 1);
    EXPECT_THAT(twice.err, HasSubstr("is in both"));
}

TEST_F(BalanceTest, ThePlotIsDrawnAsPngOrSvg) {
    const CommandRun run = run_sortie({"balance", "--levels", "1-2", "--seeds", "2", "--skill",
                                       "0.5", "--plot", file("curve.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(read_text(file("curve.png")), StartsWith("\x89PNG\r\n"));
    ASSERT_EQ(
        run_sortie({"balance", "--levels", "1", "--seeds", "1", "--json", file("one.json")}).status,
        0);
    ASSERT_EQ(
        run_sortie({"balance", "merge", file("one.json"), "--plot", file("curve.svg")}).status, 0);
    EXPECT_THAT(read_text(file("curve.svg")), HasSubstr("<svg"));
}

TEST(BalanceUsage, BadRequestsAreUsageErrorsAndUnreadableFilesFailures) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"balance", "--levels", "19-21"},
          std::vector<std::string>{"balance", "--skill", "0.5,1.5"},
          std::vector<std::string>{"balance", "--skill", "0.5,0.5"},
          std::vector<std::string>{"balance", "--shard", "3/2"},
          std::vector<std::string>{"balance", "--seeds", "0"},
          std::vector<std::string>{"balance", "--plot", "curve.gif"},
          std::vector<std::string>{"balance", "merge"}}) {
        // The bare merge case has two words, so args[2] is read after a size check.
        EXPECT_EQ(run_sortie(args).status, 2) << args[1] << " " << (args.size() > 2 ? args[2] : "");
    }
    const testing::TempDir temp;
    // This is valid JSON whose one result holds just a level, so the failure comes from the
    // content and not from parsing. The temporary stream closes at the end of the statement,
    // before the merge reads the file.
    std::ofstream(temp / "bad.json") << R"({"results": [{"level": 1}]})";
    const CommandRun bad = run_sortie({"balance", "merge", (temp / "bad.json").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("is not a balance result file"));
    EXPECT_EQ(run_sortie({"balance", "merge", (temp / "none.json").string()}).status, 1);

    // With no --levels the sweep takes the gameplay scene's levels, so scenes without any fail.
    const CommandRun levelless = run_sortie({"balance", "--scene-dir", temp.path().string()});
    EXPECT_EQ(levelless.status, 1);
    EXPECT_THAT(levelless.err, HasSubstr("GamePlay.json shows no level to play"));
}

}  // namespace
}  // namespace sortie::app
