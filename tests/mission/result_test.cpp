/*
 * Checks what a verdict does to the player: which result panel appears and when, which figures it
 * shows, and what is written to the preferences and the saved progress. Most tests start a level,
 * report kills through kill() or a loss through GameLoose(), then run game time past the
 * configured delay, since panel and payout come at its end. Level n needs n + 2 kills to be won.
 * Later tests grade the time left into reward brackets, which are logged separately from the coins
 * paid.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "mission_scene.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ResultTest : public MissionTest {
  protected:
    // Plays the part of a dying enemy: 50 coins for a kill and 100 more for a headshot. The
    // manager's totals are updated before TaskComplete() so that they already include the kill
    // that decides the level. Needs a live manager, so scenes built without one cannot use it.
    static void kill(int times, bool headshot = false) {
        for (int i = 0; i < times; ++i) {
            GamePlayManager& manager = *GamePlayManager::instance;
            manager.Coins(manager.Coins() + 50 + (headshot ? 100 : 0));
            ++GamePlayManager::Totalkills;
            if (headshot) {
                ++GamePlayManager::HeadShoots;
            }
            core::GameManager::Instance().TaskComplete();
        }
    }
    // The fallback of -1 tells a key that was never written from a stored 0.
    static std::int32_t pref(std::string_view key) {
        return engine::preferences().get_int(key, -1);
    }
};

TEST_F(ResultTest, WinShowsTheFiguresAfterTheDelayPaysTheCoinsAndUnlocks) {
    engine::preferences().set_int(core::kCoins, 1000);
    engine::preferences().set_int(core::kCurrentlevel, 3);
    MissionScene scene = start(3, {}, [](GameController& c) { c.GameWinDelay = 2.0f; });
    // Three plain kills and two headshots make up the five that level 3 needs and are worth 3 * 50
    // + 2 * 150 = 450 coins. The Reward slot is a different figure from the payout: it shows 600
    // here.
    kill(3);
    kill(2, true);
    ASSERT_EQ(core::GameManager::Instance().Objectives, 0);
    const auto& plays = engine().audio().plays();
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().clip, "win");
    EXPECT_FALSE(scene.music->active_self());

    // 1.9 and then 2.1 seconds lie on either side of the two-second delay. The sound and the
    // silenced music come at once, but the balance must not change before the panel is up.
    run_game_seconds(1.9);
    EXPECT_FALSE(scene.ui().LevelComplete->active_self());
    EXPECT_EQ(pref(core::kCoins), 1000);
    run_game_seconds(0.2);
    EXPECT_TRUE(scene.ui().LevelComplete->active_self());
    EXPECT_FALSE(scene.ui().FinalComplete->active_self());
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelComplete, "Title/HeadShootBg"), "2");
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelComplete, "Title/TotalKills"), "5");
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelComplete, "Title/Reward"), "600");
    EXPECT_EQ(pref(core::kCoins), 1000 + 450);
    EXPECT_EQ(pref(core::kCurrentlevel), 4);
    EXPECT_EQ(count_line("[info] here us =4"), 1);
}

// The stored level is 9, so winning level 3 leaves it alone and logs no unlock. The coins are
// still paid, and a missing balance counts as 0: five kills give 250.
TEST_F(ResultTest, WinningALevelBelowTheHighestUnlockedUnlocksNothing) {
    engine::preferences().set_int(core::kCurrentlevel, 9);
    start(3);
    kill(5);
    run_game_seconds(0.1);
    EXPECT_EQ(pref(core::kCurrentlevel), 9);
    EXPECT_THAT(lines_with("here us"), IsEmpty());
    EXPECT_EQ(pref(core::kCoins), 250);
}

struct UnlockCase {
    const char* name;
    /// The stored "Currentlevel" before the win; unset on a fresh install.
    std::optional<std::int32_t> unlocked;
    // Also sets the number of kills, as the test reports won + 2 of them.
    std::int32_t won;
    /// The stored value afterwards; unset when the key is still missing.
    std::optional<std::int32_t> after;
};

void PrintTo(const UnlockCase& c, std::ostream* out) {
    *out << c.name;
}

class UnlockTest : public ResultTest, public ::testing::WithParamInterface<UnlockCase> {};

// Only the win of the highest unlocked level unlocks the next one.
TEST_P(UnlockTest, AWinUnlocksTheNextLevelOnlyFromTheHighestUnlocked) {
    const UnlockCase& c = GetParam();
    if (c.unlocked) {
        engine::preferences().set_int(core::kCurrentlevel, *c.unlocked);
    }
    start(c.won);
    kill(c.won + 2);
    run_game_seconds(0.1);
    // Three of the four cases expect nothing to change, which would also hold if the level had
    // never been won. This makes sure the win took place.
    ASSERT_EQ(core::GameManager::Instance().Objectives, 0);
    // Checked apart from the value, because the win must not create the key where it was missing.
    EXPECT_EQ(engine::preferences().has_key(core::kCurrentlevel), c.after.has_value());
    if (c.after) {
        EXPECT_EQ(pref(core::kCurrentlevel), *c.after);
    }
}

// Only equality unlocks: 5 won at 5 gives 6, while 2 won at 5 and 5 won at 2 leave the stored
// value as it is.
INSTANTIATE_TEST_SUITE_P(
    Wins, UnlockTest,
    ::testing::Values(UnlockCase{"HighestUnlocked", 5, 5, 6}, UnlockCase{"BelowIt", 5, 2, 5},
                      UnlockCase{"AboveIt", 2, 5, 2},
                      // No key reads as 0, so no level equals it and nothing is unlocked.
                      UnlockCase{"FreshInstall", std::nullopt, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored level equals the level won, which would normally unlock the next one, but 20 is the
// last and must stay. The 22 kills are still paid, at 50 each.
TEST_F(ResultTest, FinalLevelShowsTheFinalPanelPaysAndUnlocksNothing) {
    engine::preferences().set_int(core::kCurrentlevel, 20);
    MissionScene scene = start(20);
    kill(22);
    run_game_seconds(0.1);
    EXPECT_TRUE(scene.ui().FinalComplete->active_self());
    EXPECT_FALSE(scene.ui().LevelComplete->active_self());
    EXPECT_EQ(MissionScene::slot(scene.ui().FinalComplete, "Title/TotalKills"), "22");
    EXPECT_EQ(pref(core::kCoins), 22 * 50);
    EXPECT_EQ(pref(core::kCurrentlevel), 20);
}

TEST_F(ResultTest, LossShowsTheFailurePanelThroughItsOwnSlotPathsAndPaysNothing) {
    engine::preferences().set_int(core::kCurrentlevel, 2);
    MissionScene scene = start(2, {}, [](GameController& c) { c.GameLooseDelay = 1.0f; });
    // One kill of the four that level 2 needs, so the level is still undecided when the loss is
    // reported.
    kill(1, true);
    core::GameManager::Instance().GameLoose(0);
    run_game_seconds(0.9);
    EXPECT_FALSE(scene.ui().LevelFailed->active_self());
    run_game_seconds(0.2);
    EXPECT_TRUE(scene.ui().LevelFailed->active_self());
    // The failure panel spells this slot with a small "s" in "shoot", unlike the win panel. Using
    // one spelling for both would miss the text on one of them.
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelFailed, "Title/HeadshootBg"), "1");
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelFailed, "Title/TotalKills"), "1");
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelFailed, "Title/Reward"), "100");
    // -1 means the balance was never written, so the 150 coins earned before the loss are dropped.
    EXPECT_EQ(pref(core::kCoins), -1);
    EXPECT_EQ(pref(core::kCurrentlevel), 2);
    EXPECT_EQ(core::SaveData::Instance->Level2, 1);
}

// The briefing stops the clock a few seconds in; a short level clock can run out before that, and
// the failure panel must still come. A pause by the player holds it back as before.
TEST_F(ResultTest, ALossUnderAFrozenClockShowsItsPanelAfterTheDelayInRealTime) {
    MissionScene scene = start(2, {}, [](GameController& c) { c.GameLooseDelay = 1.0f; });
    core::GameManager::Instance().GameLoose(0);
    engine::Time::set_scale(0.0f);  // as the briefing's timescal does
    // Counted in frames, because game time does not advance at scale 0. The panel is still hidden
    // after 50 frames and up by 65, so the one-second delay must run on real time.
    engine().run_frames(50);
    EXPECT_FALSE(scene.ui().LevelFailed->active_self());
    engine().run_frames(15);
    EXPECT_TRUE(scene.ui().LevelFailed->active_self());
}

TEST_F(ResultTest, APausedLossWaitsForTheResume) {
    MissionScene scene = start(2, {}, [](GameController& c) { c.GameLooseDelay = 1.0f; });
    core::GameManager::Instance().GameLoose(0);
    scene.controller->PauseGame();
    // Ten times as many frames as the frozen clock above needed. The time scale is 0 in both
    // tests, so the delay has to tell the player's pause from other stops.
    engine().run_frames(600);
    EXPECT_FALSE(scene.ui().LevelFailed->active_self());
    scene.controller->ResumeGame();
    run_game_seconds(1.1);
    EXPECT_TRUE(scene.ui().LevelFailed->active_self());
}

// The first verdict stands: nothing after it pays the level again or turns it around.
TEST_F(ResultTest, KillsAfterALossChangeNothing) {
    MissionScene scene = start(1);
    core::GameManager::Instance().GameLoose(0);
    // Three kills would have won level 1 if the loss had not come first.
    kill(3);
    run_game_seconds(10.0);
    EXPECT_TRUE(scene.ui().LevelFailed->active_self());
    EXPECT_FALSE(scene.ui().LevelComplete->active_self());
    EXPECT_EQ(pref(core::kCoins), -1);
    EXPECT_EQ(scene.controller->ObjectivesLeft, 0);
}

TEST_F(ResultTest, ReportsWhileTheWinWaitsChangeNothing) {
    MissionScene scene = start(1, {}, [](GameController& c) { c.GameWinDelay = 3.0f; });
    kill(3);
    // These two kills and the loss fall inside the three-second delay. The extra kills still reach
    // the manager's total, and the payout reads that total when the panel appears, so 5 * 50 = 250
    // is paid. The win itself counts once: one sound, and the progress goes from 1 to 2.
    kill(2);
    core::GameManager::Instance().GameLoose(0);
    run_game_seconds(10.0);
    EXPECT_TRUE(scene.ui().LevelComplete->active_self());
    EXPECT_FALSE(scene.ui().LevelFailed->active_self());
    EXPECT_EQ(pref(core::kCoins), 250);
    const auto plays = engine().audio().plays();
    EXPECT_EQ(
        std::count_if(plays.begin(), plays.end(), [](const auto& p) { return p.clip == "win"; }),
        1);
    EXPECT_EQ(core::SaveData::Instance->Level2, 2);
}

TEST_F(ResultTest, MissingSlotIsNamedAndTheOthersAreStillFilled) {
    MissionScene scene = start(1);
    // Removed before the win, so filling the panel meets the gap. It must name the path, carry on
    // with the other slots and still pay the 150 coins.
    engine().destroy(*scene.ui().LevelComplete->find_child("Title/Reward"));
    kill(3);
    run_game_seconds(0.1);
    EXPECT_EQ(lines_with("LevelComplete has no text at \"Title/Reward\"").size(), 1U);
    EXPECT_EQ(MissionScene::slot(scene.ui().LevelComplete, "Title/TotalKills"), "3");
    EXPECT_EQ(pref(core::kCoins), 150);
}

TEST_F(ResultTest, WinRaisesTheProgressOfTheCurrentModeOnceAndSaves) {
    MissionScene scene = start(1);
    core::SaveData::Instance->Level2 = 4;
    // UpdateLevel raises the progress when the level played matches it: 4 becomes 5, both in
    // memory and in the saved record. Playing level 3 afterwards leaves 5 in place, and the other
    // progress field, Level, stays at 1.
    scene.controller->currentLevel = 4;
    scene.controller->UpdateLevel();
    EXPECT_EQ(core::SaveData::Instance->Level2, 5);
    EXPECT_EQ(core::SaveLoad::Inspect(core::SaveLoad::GetSavePath()).record->at("Level2"), 5);
    scene.controller->currentLevel = 3;
    scene.controller->UpdateLevel();
    EXPECT_EQ(core::SaveData::Instance->Level2, 5);
    EXPECT_EQ(core::SaveData::Instance->Level, 1);
}

TEST_F(ResultTest, EditedBalanceAtTheTopOfTheRangeStaysThere) {
    // Only 100 below the limit, while three kills pay 150. A plain addition would overflow, so the
    // sum has to stop at the maximum.
    engine::preferences().set_int(core::kCoins, std::numeric_limits<std::int32_t>::max() - 100);
    start(1);
    kill(3);
    run_game_seconds(0.1);
    EXPECT_EQ(pref(core::kCoins), std::numeric_limits<std::int32_t>::max());
}

TEST_F(ResultTest, NoManagerMeansNoCoinsButTheResultStillShows) {
    MissionScene scene = start(1, {.with_manager = false});
    // kill() needs the manager, so the count is set to one and a single completion wins the level.
    core::GameManager::Instance().Objectives = 1;
    core::GameManager::Instance().TaskComplete();
    run_game_seconds(0.1);
    EXPECT_TRUE(scene.ui().LevelComplete->active_self());
    EXPECT_EQ(lines_with("no gameplay manager").size(), 1U);
    // 0 rather than -1: the balance is written even though nothing was added.
    EXPECT_EQ(pref(core::kCoins), 0);
}

class RewardTest : public ResultTest {
  protected:
    // Builds a bracket for a range of percentages, both ends included. Rewards alternate by
    // position, even ones being Coins and odd ones Other.
    static Reward_Data bracket(std::int32_t low, std::int32_t high,
                               std::vector<std::int32_t> amounts) {
        Reward_Data data{low, high, {}};
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            data.RewardInfo.push_back(
                {i % 2 == 0 ? RewardTypes::Coins : RewardTypes::Other, amounts[i]});
        }
        return data;
    }
    // The level lasts 100 seconds, so seconds left and percent left are the same number in these
    // tests. The brackets are moved into the level while start() is still running, so the captured
    // references stay valid.
    MissionScene timed_with_brackets(std::int32_t level, std::vector<Reward_Data> brackets) {
        return start(level, {.timed = true, .seconds = 100}, [&](GameController& c) {
            Level_Data& data = c.Levels[static_cast<std::size_t>(level - 1)];
            data.GiveReward = true;
            data.RewardLevels = std::move(brackets);
        });
    }
};

TEST_F(RewardTest, TimeLeftPicksTheBracketAndEachRewardIsLogged) {
    MissionScene scene = timed_with_brackets(
        2, {bracket(0, 30, {1, 2}), bracket(31, 60, {10, 20}), bracket(61, 100, {100, 200})});
    // 40 of 100 seconds is 40 %, which falls in the 31 to 60 bracket. Both of its rewards are
    // logged, and Rewardamount keeps the last one, 20.
    scene.controller->LevelTime = 40.0f;
    scene.controller->GiveRewards();
    EXPECT_FLOAT_EQ(scene.controller->TimePerct, 40.0f);
    EXPECT_THAT(lines_with("Reward #"),
                ElementsAre("[info] Reward # 0-> 10 Coins", "[info] Reward # 1-> 20 Other"));
    EXPECT_EQ(scene.controller->Rewardamount, 20);
}

TEST_F(RewardTest, PercentIsTruncatedAndBothEndsOfABracketMatch) {
    MissionScene scene =
        timed_with_brackets(1, {bracket(0, 58, {5}), bracket(59, 59, {7}), bracket(50, 100, {9})});
    // Brackets are searched in order and a later match replaces an earlier one. 50 fits both 0-58
    // and 50-100 and yields 9, while 49 fits only the first and yields 5.
    const std::pair<float, std::int32_t> cases[] = {
        {59.9f, 9}, {50.0f, 9}, {100.0f, 9}, {49.0f, 5}};
    for (const auto& [left, amount] : cases) {
        scene.controller->LevelTime = left;
        EXPECT_EQ(scene.controller->CalculateRewardAmount(0), amount) << left;
    }
    // 59.9 % grades as 59: the 59-only bracket matches before the wider one overwrites it.
    scene.controller->Levels[0].RewardLevels.pop_back();
    scene.controller->LevelTime = 59.9f;
    EXPECT_EQ(scene.controller->CalculateRewardAmount(0), 7);
}

TEST_F(RewardTest, TooFewBracketsOrRewardsAreReportedNotReadPast) {
    // GiveRewards takes the number of rewards from the bracket at the level's own position, so
    // level 3 needs a third bracket at position 2.
    MissionScene scene = timed_with_brackets(3, {bracket(0, 100, {5}), bracket(0, 100, {6})});
    scene.controller->GiveRewards();
    EXPECT_EQ(lines_with("level 3 has no reward bracket at position 2").size(), 1U);
    EXPECT_THAT(lines_with("Reward #"), IsEmpty());

    // The third bracket now exists but is empty, which is reported as a different error.
    scene.controller->Levels[2].RewardLevels.push_back(bracket(0, 100, {}));
    scene.controller->GiveRewards();
    EXPECT_EQ(count_line("[error] No rewards have been defined in the inspector !"), 1);

    // All three brackets cover 50 % and none has a second reward, so each adds one line and the
    // amount stays 0.
    scene.controller->LevelTime = 50.0f;
    EXPECT_EQ(scene.controller->CalculateRewardAmount(1), 0);
    EXPECT_EQ(lines_with("has no reward at position 1").size(), 3U);
}

TEST_F(RewardTest, WinGradesTheTimeRewardBeforeTheEndSequence) {
    MissionScene scene = timed_with_brackets(1, {bracket(0, 100, {70})});
    kill(3);
    // Logged before any frame runs after the last kill, so grading comes ahead of the delayed
    // panel. The 70 is not added to the balance, which ends at 3 * 50 = 150.
    EXPECT_EQ(count_line("[info] Reward # 0-> 70 Coins"), 1);
    run_game_seconds(0.1);
    EXPECT_EQ(pref(core::kCoins), 150);
}

}  // namespace
}  // namespace sortie::mission::testing
