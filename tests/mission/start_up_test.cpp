/*
 * Checks the state a mission scene is in after its start-up frame: which player stands at the
 * spawn point, which level content survives, what the user interface shows and what the log says
 * about gaps in the level data. Tests that depend on the session set the GameManager singleton's
 * fields first, because start-up reads them. Then start() makes and runs the scene, or build()
 * makes it and a separate engine step runs the first frame. A lambda passed to either one edits
 * the controller's level data before start-up uses it. Session levels and players are numbered
 * from 1, while level arrays, PlayerIndex and scene.players count from 0.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "mission_scene.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to MissionTest. It gives these tests a suite of their own and serves as the base of
// the two parameterised fixtures below.
class StartUpTest : public MissionTest {};

struct PlacementCase {
    const char* name;
    // Decides which of the next two fields counts: in the cases below 1 lets the chosen player
    // win, and 0 falls back on the level's primary player.
    std::int32_t session_status;
    // Counts from 1, so 2 stands for scene.players[1].
    std::int32_t chosen_player;
    // Counts from 0 and is copied unchanged into the level's PrimaryPlayer.PlayerIndex.
    std::int32_t primary_index;
    int expected_active;  // 0-based player placed at the level's spawn point and active
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerPlacementTest : public StartUpTest,
                            public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlayerPlacementTest, ChosenPlayerOrLevelPrimaryTakesTheSpawnPoint) {
    const PlacementCase& c = GetParam();
    auto& session = core::GameManager::Instance();
    session.SessionStatus = c.session_status;
    session.CurrentPlayer = c.chosen_player;
    // Level 4 is entry 3 of Levels, so the lambda has to edit that entry; a change to any other
    // would not affect the player placed here.
    MissionScene scene = start(4, {}, [&](GameController& controller) {
        controller.Levels[3].PrimaryPlayer.PlayerIndex = c.primary_index;
    });

    const auto active = static_cast<std::size_t>(c.expected_active);
    EXPECT_EQ(scene.controller->currentPlayer, c.expected_active);
    EXPECT_EQ(scene.controller->PlayerMain, scene.players[active]);
    EXPECT_FLOAT_EQ(scene.players[active]->transform().position().x, 40.0f);
    // Walking over all players proves that exactly one is active. The on-screen controls must
    // follow the same choice: those of a hidden player are transparent, not interactable and let
    // raycasts through, so they cannot take touches meant for the visible ones.
    for (std::size_t i = 0; i < scene.players.size(); ++i) {
        EXPECT_EQ(scene.players[i]->active_self(), i == active) << "player " << i;
        EXPECT_EQ(scene.controls[i]->interactable, i == active) << "player " << i;
        EXPECT_FLOAT_EQ(scene.controls[i]->alpha, i == active ? 1.0f : 0.0f);
        EXPECT_EQ(scene.controls[i]->blocks_raycasts, i == active);
    }
}

// In ChosenOverridesPrimary the status is 1 and the chosen number is 3, so index 3 - 1 = 2 becomes
// active although the level names index 1. In NotChosenUsesPrimary the status is 0, so the chosen
// number 2 is ignored and primary index 2 is used as it stands.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerPlacementTest,
                         ::testing::Values(PlacementCase{"ChosenInMenus", 1, 2, 0, 1},
                                           PlacementCase{"NotChosenUsesPrimary", 0, 2, 2, 2},
                                           PlacementCase{"ChosenOverridesPrimary", 1, 3, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlayerErrorCase {
    const char* name;
    std::int32_t chosen_player;
    std::int32_t primary_index;
    // Indices from 0, added to the level in this order; they all share one spawn spot.
    std::vector<std::int32_t> secondaries;
    // Complete log lines with their severity prefix, in the order they must appear.
    std::vector<std::string> errors;
    // Whether start-up ends with a PlayerMain at all.
    bool someone_active;
};

void PrintTo(const PlayerErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerErrorTest : public StartUpTest,
                        public ::testing::WithParamInterface<PlayerErrorCase> {};

TEST_P(PlayerErrorTest, EachGapWritesItsLineAndTheRestGoesOn) {
    const PlayerErrorCase& c = GetParam();
    // Only the player number is set here, not the session status. The primary index therefore
    // decides who is placed, yet a chosen number beyond the list is still reported.
    core::GameManager::Instance().CurrentPlayer = c.chosen_player;
    engine::ObjectRef secondary_spot;
    MissionScene scene = start(1, {}, [&](GameController& controller) {
        Level_Data& level = controller.Levels[0];
        level.PrimaryPlayer.PlayerIndex = c.primary_index;
        level.EnableSecondarySpawns = true;
        engine::SceneObject& spot = engine().create_object("SecondarySpot");
        // The z of -7 is the mark by which the end of the test recognises a player placed at this
        // spot.
        spot.transform().set_position({0.0f, 0.0f, -7.0f});
        secondary_spot = spot;
        for (std::int32_t index : c.secondaries) {
            level.SecondaryPlayers.push_back({index, spot});
        }
    });

    std::vector<std::string> errors;
    for (const std::string& line : log_lines()) {
        // Calling rfind with position 0 can only match at the start of the line, so this is a
        // prefix test. Besides errors it lets through just the warning that begins with "You
        // have", so that other warnings written during start-up do not upset the exact comparison
        // below.
        if (line.rfind("[error]", 0) == 0 || line.rfind("[warning] You have", 0) == 0) {
            errors.push_back(line);
        }
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(static_cast<bool>(scene.controller->PlayerMain), c.someone_active);
    // Player 1 is a valid secondary in every case that gets that far: only placed, never shown.
    const bool secondaries_processed = c.chosen_player <= 3;
    // A chosen number of 5 exceeds the three players, and the placement check is skipped for it. A
    // bad primary index such as 7 does not have that effect: PlayerMain stays empty, but secondary
    // player 1 must still be moved to z -7.
    if (secondaries_processed && c.primary_index != 1 &&
        std::find(c.secondaries.begin(), c.secondaries.end(), 1) != c.secondaries.end()) {
        EXPECT_FLOAT_EQ(scene.players[1]->transform().position().z, -7.0f);
        EXPECT_FALSE(scene.players[1]->active_self());
    }
}

// SecondaryOutOfRange puts the valid index 1 between -1 and 3. Two errors in list order, with
// player 1 still placed, show that a bad entry is passed over and does not end the loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerErrorTest,
    ::testing::Values(
        PlayerErrorCase{"ChosenPlayerAboveTheList",
                        5,
                        0,
                        {1},
                        {"[error] Player->5 has not been assigned in the inspector !"},
                        false},
        PlayerErrorCase{"PrimaryIndexOutOfRange",
                        1,
                        7,
                        {1},
                        {"[error] Player at Index->7 has not been assigned in the inspector !"},
                        false},
        PlayerErrorCase{"SecondaryRepeatsThePrimary",
                        1,
                        0,
                        {0, 1},
                        {"[error] Secondary player at Index->0 already specified as primary !"},
                        true},
        PlayerErrorCase{"SecondaryOutOfRange",
                        1,
                        0,
                        {-1, 1, 3},
                        {"[error] Player at Index->-1 has not been assigned in the inspector !",
                         "[error] Player at Index->3 has not been assigned in the inspector !"},
                        true},
        PlayerErrorCase{"SecondariesEnabledButNone",
                        1,
                        0,
                        {},
                        {"[warning] You have not specified any secondary players for Level->1"},
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, SecondarySpawnOfTheChosenPlayerMovesTheActivePlayerOn) {
    auto& session = core::GameManager::Instance();
    session.SessionStatus = 1;
    session.CurrentPlayer = 2;
    MissionScene scene = start(1, {}, [](GameController& controller) {
        engine::SceneObject& spot = engine().create_object("SquadSpot");
        spot.transform().set_position({0.0f, 0.0f, 9.0f});
        controller.Levels[0].EnableSecondarySpawns = true;
        // Index 1 is also the chosen player number 2, so one player is both the main player and a
        // secondary. The secondary spot decides its final position, z 9, and it must stay active,
        // although secondaries are otherwise placed without being shown.
        controller.Levels[0].SecondaryPlayers.push_back({1, spot});
    });
    EXPECT_EQ(scene.controller->PlayerMain, scene.players[1]);
    EXPECT_TRUE(scene.players[1]->active_self());
    EXPECT_FLOAT_EQ(scene.players[1]->transform().position().z, 9.0f);
}

TEST_F(StartUpTest, ChosenPlayerNumberZeroIsReportedNotRead) {
    auto& session = core::GameManager::Instance();
    session.SessionStatus = 1;
    // Number 0 would become index 0 - 1 = -1, so it has to be caught before the player list is
    // read.
    session.CurrentPlayer = 0;
    MissionScene scene = start(1);
    EXPECT_EQ(count_line("[error] Player->0 has not been assigned in the inspector !"), 1);
    EXPECT_FALSE(scene.controller->PlayerMain);
}

TEST_F(StartUpTest, SwitchingHidesThePlayerLeftOnlyWhenAskedTo) {
    MissionScene scene = start(1);
    ASSERT_EQ(scene.controller->PlayerMain, scene.players[0]);
    // SwitchPlayer takes an index from 0, unlike CurrentPlayer. The second argument decides
    // whether the player being left is hidden.
    core::GameManager::Instance().SwitchPlayer(1, true);
    EXPECT_FALSE(scene.players[0]->active_self());
    EXPECT_TRUE(scene.players[1]->active_self());
    EXPECT_EQ(scene.controller->PlayerMain, scene.players[1]);

    // With false, player 1 stays active next to player 2, so being active does not identify the
    // main player; PlayerMain does.
    core::GameManager::Instance().SwitchPlayer(2, false);
    EXPECT_TRUE(scene.players[1]->active_self());
    EXPECT_TRUE(scene.players[2]->active_self());
    EXPECT_EQ(scene.controller->PlayerMain, scene.players[2]);
}

TEST_F(StartUpTest, SwitchingToAPlayerThatDoesNotExistIsReported) {
    MissionScene scene = start(1);
    // Drops the lines written by start-up, so that ElementsAre can demand exactly the two lines
    // that follow.
    clear_log();
    // Index 3 is one past the last of the three players, and -2 lies below the first. One call
    // goes through the GameManager and the other straight to the controller; both must report the
    // index and leave PlayerMain as it was.
    core::GameManager::Instance().SwitchPlayer(3, true);
    scene.controller->SwitchPlayer(-2, true);
    EXPECT_THAT(log_lines(), ElementsAre("[error] Player at index-> 3 does not exist !",
                                         "[error] Player at index-> -2 does not exist !"));
    EXPECT_EQ(scene.controller->PlayerMain, scene.players[0]);
}

TEST_F(StartUpTest, LevelSixOfTwentyKeepsOnlyItsOwnContent) {
    MissionScene scene = start(6);
    for (std::size_t k = 0; k < 20; ++k) {
        const bool own = k == 5;
        // The references to the other levels' content convert to false, so that content is gone
        // and not merely inactive. The active_self() check after the loop then shows that the
        // level's own content is switched on as well.
        EXPECT_EQ(static_cast<bool>(scene.level_objects[k]), own) << "level " << k + 1;
        EXPECT_EQ(static_cast<bool>(scene.primary_spawns[k]), own) << "spawn " << k + 1;
    }
    EXPECT_TRUE(scene.level_objects[5]->active_self());
    // Level 6 gives 8 objectives and level 25 further down gives 27, in both cases the level
    // number plus 2.
    EXPECT_EQ(core::GameManager::Instance().Objectives, 8);
    EXPECT_EQ(scene.controller->ObjectivesLeft, 8);
}

TEST_F(StartUpTest, StartUpResetsTheSceneAndFastForwards) {
    // Leaves the marks of an earlier, lost and paused round behind. The singleton and the audio
    // listener are not part of the scene, so start-up itself has to clear them.
    core::GameManager::Instance().GameStatus = "Loose";
    engine::AudioListener::set_paused(true);
    MissionScene scene = start(2);
    Game_Dialogues& ui = scene.ui();

    EXPECT_FLOAT_EQ(engine::Time::scale(), 5.0f);
    EXPECT_FALSE(engine::AudioListener::paused());
    EXPECT_TRUE(core::GameManager::Instance().GameStatus.empty());
    for (const engine::ObjectRef* panel :
         {&ui.LevelComplete, &ui.FinalComplete, &ui.LevelFailed, &ui.GameExit, &ui.LoadingScreen,
          &ui.PauseMenu, &ui.HelpScreen, &ui.notautoshot, &ui.Timer}) {
        EXPECT_FALSE((*panel)->active_self()) << (*panel)->name();
    }
    EXPECT_TRUE(ui.autoshot->active_self());
    EXPECT_EQ(scene.text_of(ui.InstructionText), "Step 1");
    // The count is already 1 while the first step is on display; a level without steps leaves it
    // at 0, as a later test shows.
    EXPECT_EQ(scene.controller->FinishCount, 1);
    EXPECT_EQ(scene.controller->player(), scene.kit_player.get());
    // Nothing may be pending in an untimed level, whereas a timed one has GameTimer scheduled.
    EXPECT_FALSE(scene.controller->is_scheduled());

    // The effects source is a fresh child of "SFXController", placed where it is.
    engine::SceneObject* fx = scene.controller->FX_AudioSource.get();
    // An assertion that ends the test is needed here, because the following lines dereference the
    // pointer.
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name(), "FX_AudioSource");
    EXPECT_EQ(fx->parent(), scene.controller->AudioSource_Parent.get());
    EXPECT_EQ(fx->parent()->name(), "SFXController");
    EXPECT_FLOAT_EQ(fx->transform().position().z, 4.0f);
    ASSERT_NE(fx->get_component<engine::AudioSource>(), nullptr);
    EXPECT_EQ(fx->get_component<engine::AudioSource>()->priority, 128);

    // The save file was loaded on the way, and the health bar shown.
    EXPECT_TRUE(core::GameManager::Instance().Initialized);
    EXPECT_TRUE(scene.kit_player->health_slider->object().active_self());
}

TEST_F(StartUpTest, SceneWithoutTheSoundControllerStillGetsItsEffectsSource) {
    core::GameManager::Instance().CurrentLevel = 1;
    // Uses build() and not start(), so that the sound controller can be destroyed before the step
    // below runs the first frame. The level number must then be set by hand beforehand.
    build({});
    engine().destroy(*engine().find("SFXController"));
    engine().step();
    EXPECT_EQ(lines_with("no object named \"SFXController\"").size(), 1U);
    engine::SceneObject* fx = engine().find("FX_AudioSource");
    ASSERT_NE(fx, nullptr);
    // With no controller to hang under, the source is created without a parent.
    EXPECT_EQ(fx->parent(), nullptr);
    EXPECT_NE(fx->get_component<engine::AudioSource>(), nullptr);
}

TEST_F(StartUpTest, TimedLevelShowsTheClockAndTicksInTheFirstFrame) {
    // 2 minutes and 30 seconds make 2 * 60 + 30 = 150 s. One tick leaves 149 s, which is 2 full
    // minutes and 29 s on the clock.
    MissionScene scene = start(1, {.timed = true, .minutes = 2, .seconds = 30});
    EXPECT_TRUE(scene.ui().Timer->active_self());
    EXPECT_TRUE(scene.controller->isTimerEnabled);
    // The first tick comes in the start-up frame itself: 150 s shows as 02:29 at once.
    EXPECT_FLOAT_EQ(scene.controller->LevelTime, 149.0f);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), "02:29");
    EXPECT_TRUE(scene.controller->is_scheduled("GameTimer"));
}

TEST_F(StartUpTest, DesignerGapsAreReportedWithTheirLines) {
    core::GameManager::Instance().CurrentLevel = 3;
    build({.players = 0}, [](GameController& controller) {
        // Index 2 is level 3, the one being played, and its objective 1 appears in the message as
        // number 2. Level 2 loses its objectives too, but no line is expected for it: gaps are
        // reported for the level in play.
        controller.Levels[2].Objectives[1].Instruction.clear();
        controller.Levels[2].GiveReward = true;
        controller.Levels[1].Objectives.clear();
    });
    engine().step();
    EXPECT_THAT(lines_with("inspector"),
                ElementsAre("[error] No Players have been assigned in the inspector !",
                            "[warning] Please write insctruction for Level->3 Objective->2 in the "
                            "inspector !",
                            "[error] No Rewards have been defined in the inspector !"));
}

TEST_F(StartUpTest, LevelWithoutStepsWarnsOnStartAndOnEveryCheck) {
    MissionScene scene = start(1, {.steps = 0});
    // The same sentence is an error at start-up and a warning on each later check, so the severity
    // prefix is what tells the two counts apart.
    EXPECT_EQ(count_line("[error] No Objectives have been defined in the inspector !"), 1);
    core::GameManager::Instance().TaskComplete();
    EXPECT_EQ(count_line("[warning] No Objectives have been defined in the inspector !"), 1);
    EXPECT_EQ(scene.controller->FinishCount, 0);
}

TEST_F(StartUpTest, ChosenLevelWithoutAnEntryIsReportedOnceAndTheSceneStillStarts) {
    // With three entries there is no Levels[24]. All the level content is removed, because none of
    // it belongs to level 25.
    MissionScene scene = start(25, {.levels = 3});
    EXPECT_EQ(lines_with("has no entry for level 25").size(), 1U);
    for (const engine::ObjectRef& content : scene.level_objects) {
        EXPECT_FALSE(content);
    }
    // The number comes from the level number, 25 + 2 = 27, and not from the entry that does not
    // exist, so completing a task still counts down.
    EXPECT_EQ(core::GameManager::Instance().Objectives, 27);
    EXPECT_FALSE(scene.controller->PlayerMain);
    core::GameManager::Instance().TaskComplete();
    EXPECT_EQ(core::GameManager::Instance().Objectives, 26);
}

}  // namespace
}  // namespace sortie::mission::testing
