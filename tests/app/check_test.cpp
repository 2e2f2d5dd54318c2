/*
 * Feeds small handwritten scenes to the check command and looks for the exact place and wording of
 * each complaint. The parameterised cases write one broken MainMenu.json into a fresh directory,
 * while the plain tests cover game messages, the shipped content and absent scenes or directories.
 * The tests on temporary directories go through one helper that joins both output streams into a
 * single report and keeps the data directory below the scene directory. The shipped content is
 * checked with the command's default paths instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/command.hpp"
#include "named_by_what.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One row of the table below: file_text is the complete content of MainMenu.json, and message must
// follow the file's path and a colon in the report.
struct BrokenScene {
    const char* what;
    const char* file_text;
    const char* message;  ///< What the report must say, file path aside.
};

class CheckTest : public ::testing::TestWithParam<BrokenScene> {
  protected:
    testing::TempDir temp_;
};

// Joins standard output and standard error, so a test need not know which stream carries a
// message. The report is replaced on each call, so a second check in the same test never matches
// text from the first. The log of a run ends up in `dir`/data.
int check(const std::string& dir, std::string& report) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_command({"check", dir, "--data-dir", dir + "/data"}, out, err);
    report = out.str() + err.str();
    return status;
}

TEST_P(CheckTest, BrokenSceneFailsNamingFileObjectAndField) {
    const BrokenScene& scene = GetParam();
    {
        // The inner block closes the stream, which flushes the scene to disk before the check
        // opens it.
        std::ofstream file(temp_ / "MainMenu.json");
        file << scene.file_text;
    }
    std::string report;
    // The directory holds no other scene, and missing scenes also give status 1, so it is the
    // message below that ties the failure to this mistake.
    EXPECT_EQ(check(temp_.path().string(), report), 1);
    EXPECT_THAT(report, HasSubstr((temp_ / "MainMenu.json").string() + ": " + scene.message))
        << report;
}

// Messages locate a mistake by the object's path from the root, then the component type, then the
// field. A Text with a "colour" under Canvas and Title is thus reported as "Canvas/Title:
// Text.colour", and entries of a press list count from 0.
INSTANTIATE_TEST_SUITE_P(
    Content, CheckTest,
    ::testing::Values(
        BrokenScene{"unknown component",
                    R"({"objects": [{"name": "Canvas", "children": [{"name": "Title",
                        "components": [{"type": "Txet"}]}]}]})",
                    "Canvas/Title: Txet: unknown component type"},
        BrokenScene{"unknown field",
                    R"({"objects": [{"name": "Canvas", "children": [{"name": "Title",
                        "components": [{"type": "Text", "colour": [1, 0, 0]}]}]}]})",
                    "Canvas/Title: Text.colour: unknown field"},
        BrokenScene{"reference to no object",
                    R"({"objects": [{"name": "Canvas", "components": [{"type": "Button",
                        "on_press": [{"target": "Canvas/Nowhere", "method": "set_active",
                                      "argument": true}]}]}]})",
                    "Canvas: Button.on_press[0].target:"},
        BrokenScene{"press list naming a component the target lacks",
                    R"({"objects": [{"name": "Play", "components": [{"type": "Button",
                        "on_press": [{"target": "Play", "component": "Slider",
                                      "method": "press"}]}]}]})",
                    "Play: Button.on_press[0]: \"Play\" has no Slider"},
        BrokenScene{"press list naming no handler",
                    R"({"objects": [{"name": "Play", "components": [{"type": "Button"},
                        {"type": "Text"}], "children": [{"name": "Go", "components": [{"type":
                        "Button", "on_press": [{"target": "Play", "component": "Text",
                        "method": "Launch"}]}]}]}]})",
                    "Play/Go: Button.on_press[0]: Text has no handler \"Launch\""},
        BrokenScene{"set_active without a bool",
                    R"({"objects": [{"name": "Play", "components": [{"type": "Button",
                        "on_press": [{"target": "Play", "method": "set_active",
                                      "argument": 1}]}]}]})",
                    "Play: Button.on_press[0]: an entry without a component can only call "
                    "set_active with a bool"}),
    testing::NamedByWhat());

// Level 1 has an empty instruction and level 2 a filled one, so the warning can be pinned to level
// 1. No players are assigned anywhere, which gives the error.
TEST(CheckCommand, DesignerGapsAreReportedInTheGamesOwnWords) {
    const testing::TempDir temp;
    std::ofstream(temp / "GamePlay.json") << R"({"objects": [
        {"name": "GameController", "tag": "GameController", "components": [{"type": "GameController",
         "Levels": [{"LevelObject": "Level1", "PrimaryPlayer": {"SpawnPoint": "Level1/Spawn"},
                     "Objectives": [{"Instruction": ""}]},
                    {"LevelObject": "Level2", "PrimaryPlayer": {"SpawnPoint": "Level2/Spawn"},
                     "Objectives": [{"Instruction": "Hold the bridge"}]}]}]},
        {"name": "SFXController"},
        {"name": "Level1", "children": [{"name": "Spawn"}]},
        {"name": "Level2", "children": [{"name": "Spawn"}]}]})";
    std::string report;
    EXPECT_EQ(check(temp.path().string(), report), 1);
    const std::string file = (temp / "GamePlay.json").string();
    // Level and objective count from 1 in this text. The level also follows the file path in
    // brackets, while the error below, which belongs to no single level, has the path alone. The
    // wording is matched letter by letter, spelling included.
    EXPECT_THAT(report, HasSubstr(file + " (level 1): [warning] Please write insctruction for "
                                         "Level->1 Objective->1 in the inspector !"));
    EXPECT_THAT(report,
                HasSubstr(file + ": [error] No Players have been assigned in the inspector !"));

    // The same lines reach the player's log file.
    EXPECT_THAT(testing::read_text(temp / "data" / "sortie.log"),
                HasSubstr(file + ": No Players have been assigned in the inspector !"));
}

TEST(CheckCommand, ShippedContentPassesWithNoErrorLine) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_command({"check"}, out, err), 0) << out.str() << err.str();
    // Warnings do not break this test; only an "[error]" line or a nonzero status does.
    EXPECT_THAT(out.str(), Not(HasSubstr("[error]")));
    EXPECT_THAT(out.str(), HasSubstr("Checked 7 scene files"));
}

TEST(CheckCommand, MissingScenesAndMissingDirectoryFail) {
    const testing::TempDir temp;
    std::string report;
    EXPECT_EQ(check(temp.path().string(), report), 1);
    EXPECT_THAT(report, HasSubstr("GamePlay.json: missing: the game loads the scene \"GamePlay\""));

    // This path was never created, unlike the empty directory above, so the report must speak of
    // the directory and not of a missing scene.
    EXPECT_EQ(check((temp / "nothing-here").string(), report), 1);
    EXPECT_THAT(report, HasSubstr("is not a directory"));
}

}  // namespace
}  // namespace sortie::app
