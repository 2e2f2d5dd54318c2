/*
 * Checks what happens between the start of a level and its verdict: the chain of finish-point
 * steps, the countdown clock, and the immediate effects of a loss. Kills are simulated by calling
 * TaskComplete() on the session, which moves the chain in the scene's controller without running a
 * frame. Clock tests advance the engine instead and compare the shown text with the number of
 * one-second ticks. The first tick belongs to the start-up frame, so a level of N seconds already
 * shows N - 1 when start() returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "mission_scene.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Two digits are a minimum, so 6000 seconds give "100:00". Division truncates towards zero and the
// remainder keeps the sign: -61 splits into -1 minute and -1 second, shown as "-01:-01", while -1
// has zero minutes and gives "00:-01".
TEST(ClockTextTest, PartsAreTwoDigitsAndKeepTheirSign) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {150, "02:30"},   {9, "00:09"},   {0, "00:00"},
        {6000, "100:00"}, {-1, "00:-01"}, {-61, "-01:-01"},
    };
    for (const auto& [total, shown] : cases) {
        EXPECT_EQ(clock_text(total), shown) << total;
    }
}

// One level with a chosen number of steps. Both lists need one entry per kill, since the test
// indexes them together, and their length must be the number of kills that decides the level:
// level + 2, so three for level 1 and seven for level 5.
struct ChainCase {
    const char* name;
    std::int32_t level;
    int steps;
    /// The instruction and the shown markers (1-based step numbers) after each kill.
    std::vector<std::string> instruction_after_kill;
    // An empty inner list means that no marker is shown after that kill.
    std::vector<std::vector<int>> shown_after_kill;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

class ObjectiveChainTest : public MissionTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ObjectiveChainTest, EachKillMovesTheChainOneStepOn) {
    const ChainCase& c = GetParam();
    MissionScene scene = start(c.level, {.steps = c.steps});
    // Level numbers start at 1 and the vector at 0.
    Level_Data& level = scene.controller->Levels[static_cast<std::size_t>(c.level - 1)];
    // Collects every active marker rather than the first, so a step that fails to hide its
    // predecessor shows up as an extra number.
    auto shown = [&] {
        std::vector<int> on;
        for (std::size_t j = 0; j < level.Objectives.size(); ++j) {
            if (level.Objectives[j].FinishPoint->active_self()) {
                on.push_back(static_cast<int>(j) + 1);
            }
        }
        return on;
    };
    EXPECT_EQ(scene.text_of(scene.ui().InstructionText), "Step 1");
    EXPECT_THAT(shown(), ElementsAre(1));
    for (std::size_t kill = 0; kill < c.instruction_after_kill.size(); ++kill) {
        core::GameManager::Instance().TaskComplete();
        EXPECT_EQ(scene.text_of(scene.ui().InstructionText), c.instruction_after_kill[kill])
            << "kill " << kill + 1;
        EXPECT_EQ(shown(), c.shown_after_kill[kill]) << "kill " << kill + 1;
    }
    // Holds only if the case lists enough kills to finish the level.
    EXPECT_TRUE(scene.controller->level_decided());
}

// With four steps and three tasks the level ends while step 4 is still showing. With two steps and
// seven tasks the second kill hides the last marker, and the instruction stays at "Step 2" for the
// remaining kills.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectiveChainTest,
    ::testing::Values(
        ChainCase{"MoreStepsThanTasks", 1, 4, {"Step 2", "Step 3", "Step 4"}, {{2}, {3}, {4}}},
        ChainCase{"FewerStepsThanTasks",
                  5,
                  2,
                  {"Step 2", "Step 2", "Step 2", "Step 2", "Step 2", "Step 2", "Step 2"},
                  {{2}, {}, {}, {}, {}, {}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The markers are removed before the scene is created, so the step has to advance its text and
// count with no object to show or hide.
TEST_F(MissionTest, ChainWithoutMarkersStillChangesItsInstructions) {
    MissionScene scene = start(1, {.steps = 3}, [](GameController& controller) {
        for (Objectives_Info& step : controller.Levels[0].Objectives) {
            step.FinishPoint.reset();
        }
    });
    core::GameManager::Instance().TaskComplete();
    EXPECT_EQ(scene.text_of(scene.ui().InstructionText), "Step 2");
    EXPECT_EQ(scene.controller->FinishCount, 2);
}

class ClockTest : public MissionTest {
  protected:
    MissionScene timed_level(std::int32_t seconds) {
        return start(1, {.timed = true, .seconds = seconds});
    }
};

// The start-up tick shows 19 at once, and one tick per second then brings the clock to 00:00 after
// 19 seconds, not 20. That makes 20 distinct texts, from "00:19" down to "00:00".
TEST_F(ClockTest, TwentySecondsTurnRedAtFifteenAndAreLostOnTheTickThatShowsZero) {
    const double started = engine::Time::now();
    MissionScene scene = timed_level(20);
    engine::Text& clock = *scene.ui().Timer_txt;
    std::vector<std::string> shown{clock.text};
    const engine::Color initial = clock.color;
    double lost_at = -1.0;
    // Running to 25 seconds goes well past the loss, so a clock that kept ticking below zero would
    // add further texts and break the count of 20.
    while (engine::Time::now() - started < 25.0) {
        engine().step();
        if (clock.text != shown.back()) {
            shown.push_back(clock.text);
            const bool red = clock.color == engine::Color::red();
            const bool countdown = scene.countdown->active_self();
            // Comparing strings matches comparing times here because the texts all have the same
            // width and none is negative. "00:00" is left out of both branches, as the loss on
            // that tick hides the countdown object again.
            if (clock.text > "00:15") {
                EXPECT_FALSE(red) << clock.text;
                EXPECT_FALSE(countdown) << clock.text;
            } else if (clock.text != "00:00") {
                EXPECT_TRUE(red) << clock.text;
                EXPECT_TRUE(countdown) << clock.text;
            }
        }
        if (lost_at < 0.0 && core::GameManager::Instance().GameStatus == "Loose") {
            lost_at = engine::Time::now() - started;
            EXPECT_EQ(clock.text, "00:00");
        }
    }
    // Guards the colour checks above: they would prove nothing about a change if the clock had
    // been red from the start.
    EXPECT_NE(initial, engine::Color::red());
    ASSERT_EQ(shown.size(), 20U);
    EXPECT_EQ(shown.front(), "00:19");
    EXPECT_EQ(shown.back(), "00:00");
    EXPECT_NEAR(lost_at, 19.0, 0.1);
    EXPECT_FALSE(scene.countdown->active_self());
    EXPECT_EQ(count_line("[info] dead"), 1);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
    EXPECT_FALSE(scene.controller->is_scheduled());
}

TEST_F(ClockTest, WinWithTenSecondsLeftStopsTheClock) {
    MissionScene scene = timed_level(20);
    // After the tick at start-up, 9.5 seconds bring nine more: 20 - 10 = 10. The half second keeps
    // the check away from a tick boundary.
    run_game_seconds(9.5);
    ASSERT_EQ(scene.text_of(scene.ui().Timer_txt), "00:10");
    for (int kill = 0; kill < 3; ++kill) {
        core::GameManager::Instance().TaskComplete();
    }
    EXPECT_TRUE(scene.controller->TimerPaused);
    EXPECT_FALSE(scene.countdown->active_self());
    // Three times the remaining time, so a clock that was still running would have lost the level
    // by now.
    run_game_seconds(30.0);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), "00:10");
    EXPECT_FLOAT_EQ(scene.controller->LevelTime, 10.0f);
    EXPECT_TRUE(core::GameManager::Instance().GameStatus.empty());
}

TEST_F(ClockTest, PauseFreezesTheClockAndResumeRunsAtNormalSpeed) {
    MissionScene scene = timed_level(60);
    // Five ticks have passed, at 0, 1, 2, 3 and 4 seconds, so the clock stands at 55.
    run_game_seconds(4.5);
    const std::string before = scene.text_of(scene.ui().Timer_txt);
    scene.controller->PauseGame();
    EXPECT_FLOAT_EQ(engine::Time::scale(), 0.0f);
    EXPECT_TRUE(engine::AudioListener::paused());
    EXPECT_FALSE(scene.kit_player->health_slider->object().active_self());
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
    // Uses run_for because game time stands still at scale 0, and run_game_seconds would never
    // reach its target.
    engine().run_for(10.0);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), before);

    scene.controller->ResumeGame();
    EXPECT_FLOAT_EQ(engine::Time::scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::paused());
    EXPECT_TRUE(scene.kit_player->health_slider->object().active_self());
    // Game time goes from 4.5 to about 6.5, which crosses the ticks at 5 and 6 and leaves 53. At
    // double speed four ticks would fit in.
    engine().run_for(2.02);
    EXPECT_EQ(scene.controller->LevelTime, 60.0f - 5.0f - 2.0f);
}

// Ticks missed during the pause are not made up: after five paused seconds and one running second
// the clock has dropped by just one, from 29 to 28.
TEST_F(ClockTest, PausedTimerLeavesTheClockAlone) {
    MissionScene scene = timed_level(30);
    core::GameManager::Instance().PauseTimer();
    run_game_seconds(5.0);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), "00:29");
    core::GameManager::Instance().ResumeTimer();
    run_game_seconds(1.0);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), "00:28");
}

TEST_F(ClockTest, UntimedLevelNeverTicks) {
    MissionScene scene = start(1);
    EXPECT_FALSE(scene.ui().Timer->active_self());
    run_game_seconds(5.0);
    EXPECT_EQ(scene.text_of(scene.ui().Timer_txt), "");
    EXPECT_FALSE(scene.controller->is_scheduled("GameTimer"));
}

// Two reasons are defined and the second is requested, so picking the wrong entry would show. No
// frame runs after the call, so the panel contents, music, health bar and sound must all change
// within GameLoose itself.
TEST_F(MissionTest, LossShowsTheReasonAndSilencesTheMusic) {
    MissionScene scene = start(1, {}, [](GameController& controller) {
        controller.ReasonBased = true;
        controller.States.push_back({{"skull"}, "You were shot"});
        controller.States.push_back({{"wave"}, "You drowned"});
    });
    core::GameManager::Instance().GameLoose(1);
    EXPECT_TRUE(scene.ui().ReasonObject->active_self());
    EXPECT_EQ(scene.ui().GameOverLogo->sprite.name, "wave");
    EXPECT_EQ(scene.text_of(scene.ui().GameOverText), "You drowned");
    EXPECT_FALSE(scene.music->active_self());
    EXPECT_FALSE(scene.kit_player->health_slider->object().active_self());
    const auto& plays = engine().audio().plays();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().clip, "lose");
    EXPECT_EQ(plays.back().source, scene.controller->FX_AudioSource.id());
}

TEST_F(MissionTest, LossWithAnUnknownReasonSaysSoAndStillFails) {
    // The reason list stays empty, so even index 0 is out of range. The error must not stop the
    // loss: the failure panel still follows.
    MissionScene scene =
        start(1, {}, [](GameController& controller) { controller.ReasonBased = true; });
    core::GameManager::Instance().GameLoose(0);
    EXPECT_EQ(count_line("[error] Game over reason for index 0 does not exist !"), 1);
    EXPECT_FALSE(scene.ui().ReasonObject->active_self());
    run_game_seconds(0.1);
    EXPECT_TRUE(scene.ui().LevelFailed->active_self());
}

}  // namespace
}  // namespace sortie::mission::testing
