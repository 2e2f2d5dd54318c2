/*
 * Exercises the ways out of a gameplay scene and the switch between manual and automatic fire. A
 * test builds a scene with start(), calls one controller command and then reads its traces: the
 * destination left in a static string, the loading screen, the session's level and the number of
 * ad requests. The string and the session outlive a single scene object, so tests set them to a
 * known value before the call they check. The fake loading script only holds the name, so a test
 * that needs the next scene loads it itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "frontend/fake_loading_script.hpp"
#include "mission_scene.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/camera_control.hpp"
#include "platform/kits/shooter/weapons.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission::testing {
namespace {

class NavigationTest : public MissionTest {
  protected:
    // Returned by reference, so every read sees the latest value written by a command.
    [[nodiscard]] static const std::string& destination() {
        return frontend::FakeLoadingScript::sceneNameToLoad;
    }
};

// One command and the state it must leave behind. An empty destination means the command must not
// leave the scene at all, and the loading screen must then stay hidden.
struct LeaveCase {
    const char* name;
    std::int32_t level;
    void (GameController::*command)();
    std::string destination;
    std::int32_t level_after;
    int ads;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages.
void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

class LeaveTest : public NavigationTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, LeavesThroughTheLoadingScreen) {
    const LeaveCase& c = GetParam();
    MissionScene scene = start(c.level);
    // Start-up has already run here. Without the clear, a leftover name could fail the case that
    // expects an empty destination.
    frontend::FakeLoadingScript::sceneNameToLoad.clear();
    (*scene.controller.*c.command)();
    EXPECT_EQ(destination(), c.destination);
    EXPECT_EQ(scene.ui().LoadingScreen->active_self(), !c.destination.empty());
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, c.level_after);
    EXPECT_EQ(services::AdManager::interstitial_requests(), c.ads);
}

// NextLevel on 7 of 20 advances the session to 8 before leaving; on 20 there is no next level, so
// neither the level nor the ad count moves. Retry leaves without an ad.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeaveTest,
    ::testing::Values(LeaveCase{"NextLevelOfSevenOfTwenty", 7, &GameController::NextLevel,
                                "LevelSelection", 8, 1},
                      LeaveCase{"NextLevelOnTheLastDoesNothing", 20, &GameController::NextLevel, "",
                                20, 0},
                      LeaveCase{"MainMenu", 5, &GameController::MainMenu, "MainMenu", 5, 1},
                      LeaveCase{"Retry", 3, &GameController::RetryLevel, "GamePlay", 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, RetryAfterALossPlacesTheSameLayoutAgain) {
    // Registers a builder for the scene that the retry loads later; its first frame then runs the
    // controller's start-up again, this time with the retry flag set.
    host().scenes().add("GamePlay", [this](engine::Engine&) { build({}); });
    MissionScene scene = start(3);
    // The layout number is one below the level number: level 3 places layout 2.
    EXPECT_EQ(MissionScene::placed_layouts(), std::vector<int>{2});
    core::GameManager::Instance().GameLoose(0);
    scene.controller->RetryLevel();
    EXPECT_TRUE(core::GameManager::isretry);
    EXPECT_EQ(count_line("[info] random2"), 1);

    // Meanwhile the session moved on a level; the retry still places the last start's layout.
    core::GameManager::Instance().CurrentLevel = 4;
    // A fresh start on level 4 would not place layout 2, so seeing it again proves the stored
    // choice was used. The reload must also use up the retry flag and clear the lost verdict, or
    // the next start would inherit them.
    engine().load_scene(destination());
    engine().run_frames(2);
    EXPECT_EQ(MissionScene::placed_layouts(), std::vector<int>{2});
    EXPECT_FALSE(core::GameManager::isretry);
    EXPECT_TRUE(core::GameManager::Instance().GameStatus.empty());
}

TEST_F(NavigationTest, ShopLoadsAtOnceWithoutCoverOrAd) {
    host().scenes().add("PlayerSelection", [](engine::Engine& e) { e.create_object("Shop"); });
    MissionScene scene = start(1);
    scene.controller->shopscene();
    // A single step is enough for the switch, as this path does not go through the loading screen.
    engine().step();
    EXPECT_EQ(engine().active_scene_name(), "PlayerSelection");
    EXPECT_EQ(services::AdManager::interstitial_requests(), 0);
}

TEST_F(NavigationTest, AutomaticFireSwitchesTheCameraToFirstPersonAndSwapsTheButtons) {
    MissionScene scene = start(1);
    // The camera is added after start-up, so the command has to reach a camera that did not exist
    // when the controller started.
    auto& camera = engine().create_object("Camera").add_component<kits::CameraControl>();
    camera.thirdPersonActive = true;
    scene.controller->autoshoting();
    EXPECT_FALSE(camera.thirdPersonActive);
    EXPECT_TRUE(kits::WeaponBehavior::automatic_fire);
    EXPECT_TRUE(scene.ui().notautoshot->active_self());
    EXPECT_FALSE(scene.ui().autoshot->active_self());

    scene.controller->noauto();
    EXPECT_FALSE(kits::WeaponBehavior::automatic_fire);
    EXPECT_TRUE(scene.ui().autoshot->active_self());
    EXPECT_FALSE(scene.ui().notautoshot->active_self());
}

// Pairs a loading sequence with the scene it must end in and the value the destination string must
// hold once it has begun; "unchanged" means the sequence leaves the string alone.
struct BackgroundCase {
    const char* name;
    engine::Sequence (GameController::*sequence)();
    std::string loaded;
    std::string cover_destination;
};

void PrintTo(const BackgroundCase& c, std::ostream* out) {
    *out << c.name;
}

class BackgroundLoadTest : public NavigationTest,
                           public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundLoadTest, ShowsTheLoadingScreenAndWaitsForTheLoad) {
    const BackgroundCase& c = GetParam();
    for (const char* name : {"GamePlay", "MainMenu", "LevelSelection"}) {
        host().scenes().add(name, [](engine::Engine& e) { e.create_object("Loaded"); });
    }
    MissionScene scene = start(2);
    frontend::FakeLoadingScript::sceneNameToLoad = "unchanged";
    // The checks below run before any frame, so the sequence must show the screen and begin the
    // load as soon as it is started.
    scene.controller->start_sequence(
        [controller = scene.controller, member = c.sequence] { return (*controller.*member)(); });
    EXPECT_TRUE(scene.ui().LoadingScreen->active_self());
    EXPECT_TRUE(scene.controller->async.valid());
    EXPECT_FALSE(scene.controller->async.is_done());
    EXPECT_EQ(destination(), c.cover_destination);
    // The handle is copied first because the load replaces the scene that holds the controller,
    // and its completion is checked afterwards.
    const engine::LoadOperation load = scene.controller->async;
    engine().run_frames(10);
    EXPECT_TRUE(load.is_done());
    EXPECT_EQ(engine().active_scene_name(), c.loaded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackgroundLoadTest,
    ::testing::Values(
        BackgroundCase{"LevelStart", &GameController::LevelStart, "GamePlay", "unchanged"},
        BackgroundCase{"LevelStartHOME", &GameController::LevelStartHOME, "MainMenu", "unchanged"},
        BackgroundCase{"LevelStartNEXT", &GameController::LevelStartNEXT, "LevelSelection",
                       "GamePlay"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sortie::mission::testing
