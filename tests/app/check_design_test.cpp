/*
 * Damages copies of the shipped scenes one mistake at a time and checks that the check command
 * exits with 1 and reports the expected sentence. Each parameter carries a scene name, an edit of
 * the parsed JSON and the report text; the test copies the scenes, applies the edit, writes the
 * file back and runs the command on the copy. The edits reach their targets through helpers that
 * return pointers or references into the parsed scene, so changes land in the document that is
 * written out. A separate test runs the check on the defaults and makes sure the data directory
 * named by the environment is not created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "game/content_dir.hpp"
#include "named_by_what.hpp"
#include "temp_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

/// Every component of `type` in the scene, templates included.
std::vector<nlohmann::json*> components(nlohmann::json& scene, std::string_view type) {
    // The pointers refer to elements inside `scene`, so they hold only while the arrays around
    // them are neither resized nor replaced.
    std::vector<nlohmann::json*> found;
    // A std::function, because the lambda has to call itself for the children. An object's own
    // components are found before those of its children, and "objects" is walked before
    // "templates".
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& object) {
        if (const auto held = object.find("components"); held != object.end()) {
            for (nlohmann::json& each : *held) {
                if (each.value("type", "") == type) {
                    found.push_back(&each);
                }
            }
        }
        if (const auto children = object.find("children"); children != object.end()) {
            for (nlohmann::json& child : *children) {
                walk(child);
            }
        }
    };
    for (const char* list : {"objects", "templates"}) {
        if (const auto objects = scene.find(list); objects != scene.end()) {
            for (nlohmann::json& object : *objects) {
                walk(object);
            }
        }
    }
    return found;
}

// Takes the first match in walk order. With no match, at(0) throws std::out_of_range, so an edit
// aimed at a component the scene lacks fails the test instead of passing unnoticed.
nlohmann::json* component(nlohmann::json& scene, std::string_view type) {
    return components(scene, type).at(0);
}

/// One mistake made in a copy of the shipped scenes, and what `check` must say of it.
struct Mistake {
    const char* what;
    const char* scene;
    std::function<void(nlohmann::json&)> make;
    const char* report;  ///< After "<file>: ".
};

// GoogleTest builds a new fixture for each parameter, so one mistake never meets the files of
// another.
class CheckDesignTest : public ::testing::TestWithParam<Mistake> {
  protected:
    testing::TempDir temp_;
};

TEST_P(CheckDesignTest, ABrokenCopyOfTheShippedScenesFailsSayingWhatIsWrong) {
    const Mistake& mistake = GetParam();
    const fs::path scenes = temp_ / "scenes";
    // The shipped scenes are edited as a copy, so the originals stay as they are for the other
    // tests.
    fs::copy(game::default_scene_dir(), scenes);
    const fs::path file = scenes / (std::string(mistake.scene) + ".json");
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(file));
    mistake.make(scene);
    // The temporary stream is closed when the statement ends, so the whole file is on disk before
    // the check runs.
    std::ofstream(file, std::ios::trunc) << scene.dump(1);

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_command({"check", scenes.string()}, out, err), 1);
    // The report must name the copied file by its full path, followed directly by the expected
    // text.
    EXPECT_THAT(out.str(), HasSubstr(file.string() + ": " + mistake.report)) << out.str();
}

// Level numbers start at 1 and the array at 0, so level 3 is Levels[2]. The reference points into
// `scene`, and edits through it are kept.
nlohmann::json& level(nlohmann::json& scene, int number) {
    return (*component(scene, "GameController"))["Levels"][number - 1];
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, CheckDesignTest,
    ::testing::Values(
        Mistake{"eight spawn points", "GamePlay",
                [](nlohmann::json& s) {
                    // Keeps indexes 0 to 7. Spawn points count from 0 in the report, so the first
                    // one missing is 8.
                    nlohmann::json& points = (*component(s, "LevelManager"))["enemyspawnpoints"];
                    points.erase(points.begin() + 8, points.end());
                },
                "levels 7-20: wave 3 needs spawn point 8; 8 are placed"},
        Mistake{"a three-second clock", "GamePlay",
                [](nlohmann::json& s) {
                    // Minutes is set as well as Seconds, so the clock is exactly 3 seconds
                    // whatever the shipped level holds.
                    nlohmann::json& data = level(s, 3);
                    data["isTimeBased"] = true;
                    data["Minutes"] = 0;
                    data["Seconds"] = 3;
                },
                "level 3: the clock (3 s) runs out while the briefing holds time"},
        // Past what the data alone shows: only playing the level finds it.
        Mistake{"a four-second clock", "GamePlay",
                [](nlohmann::json& s) {
                    nlohmann::json& data = level(s, 3);
                    data["isTimeBased"] = true;
                    data["Minutes"] = 0;
                    data["Seconds"] = 4;
                },
                "level 3: the clock (4 s) runs out while the briefing holds time"},
        Mistake{
            "a reward bracket short", "GamePlay",
            [](nlohmann::json& s) {
                // The json::array call makes RewardLevels a list holding one object, and the
                // report counts that single bracket against the second one the level reads.
                nlohmann::json& data = level(s, 2);
                data["isTimeBased"] = true;
                data["Minutes"] = 2;
                data["GiveReward"] = true;
                data["RewardLevels"] = nlohmann::json::array(
                    {{{"MinTime", 0}, {"MaxTime", 100}, {"RewardInfo", nlohmann::json::array()}}});
            },
            "level 2: GiveReward is on but RewardLevels holds 1 bracket; the level reads "
            "bracket 2"},
        Mistake{"layouts for 18 levels", "GamePlay",
                [](nlohmann::json& s) {
                    // Indexes 0 to 17 remain, which serve levels 1 to 18, so the report names 19
                    // and 20. The environment number in the report is the array index, hence 1 for
                    // the entry edited here.
                    nlohmann::json& layouts = (*component(
                        s, "GamePlayManager"))["arrayOfEnviornment"][1]["arrayOfSpawnLevels"];
                    layouts.erase(layouts.begin() + 18, layouts.end());
                },
                "levels 19-20: environment 1 has no layout for it (arrayOfSpawnLevels holds 18)"},
        Mistake{"a player who dies at the first hit", "GamePlay",
                [](nlohmann::json& s) {
                    // Each ShooterPlayer found is weakened, templates included, so no player in
                    // the scene keeps its shipped hit points.
                    for (nlohmann::json* player : components(s, "ShooterPlayer")) {
                        (*player)["hit_points"] = 1.0;
                        (*player)["max_hit_points"] = 1.0;
                    }
                },
                "level 6: cannot be won: a strong player (the bot at skill 0.9) loses it with "
                "seeds 1, 2 and 3"},
        Mistake{"a loading bar of no time", "MainMenu",
                [](nlohmann::json& s) { (*component(s, "loadingManager"))["LoadingTime"] = 0; },
                "Canvas/Loading: loadingManager.LoadingTime: is 0; the loading bar needs a time "
                "above 0"},
        Mistake{"prices for five guns", "PlayerSelection",
                [](nlohmann::json& s) {
                    // Prices 0 to 4 remain for 8 guns, so guns 5, 6 and 7 are the ones without a
                    // price.
                    nlohmann::json& prices = (*component(s, "PlayerSelection"))["GunPrices"];
                    prices.erase(prices.begin() + 5, prices.end());
                },
                "PlayerSelection: PlayerSelection.GunPrices: holds 5 prices for 8 guns; gun 5 and "
                "on cannot be priced or bought"}),
    testing::NamedByWhat());

TEST(CheckScratch, ADataDirectoryNotGivenIsNeverWritten) {
    const testing::TempDir temp;
    // The variable names a directory that does not exist yet, so its mere existence after the run
    // would show that the check wrote there.
    const fs::path home_data = temp / "home-data";
    ::setenv("SORTIE_DATA_DIR", home_data.c_str(), 1);
    std::ostringstream out;
    std::ostringstream err;
    // The status is stored first so that the variable can be removed before the expectations,
    // which keeps it from leaking into later tests in this process.
    const int status = run_command({"check"}, out, err);
    ::unsetenv("SORTIE_DATA_DIR");
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_FALSE(fs::exists(home_data));
}

}  // namespace
}  // namespace sortie::app
