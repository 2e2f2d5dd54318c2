/*
 * Exercises the session object behind GameManager::Instance(): its starting values, the countdown
 * of objectives, the loss report and the calls it forwards to the level controller. A
 * RecordingController on a tagged object stores what reaches it. That controller and the feedback
 * hooks set in SetUp write to one shared list, so a test can read the order of a loss across both.
 * Forwarding needs a tagged object with a controller in the scene at that moment; without one, the
 * call ends in an error line.
 */
#include "core/game_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/level_controller.hpp"
#include "core/loss_feedback.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// What the loss feedback and the controller heard, in order, across every controller.
std::vector<std::string> heard;

/// A stand-in for the gameplay scene's controller: records every forwarded call, and the objectives
/// still open at each check.
class RecordingController : public engine::Component, public LevelController {
  public:
    std::vector<std::int32_t> checks;
    std::vector<std::int32_t> objectives_at_check;
    std::vector<std::pair<std::int32_t, bool>> switches;
    std::vector<bool> timer_paused;

    void OnLevelCheck(std::int32_t reasonIndex) override {
        checks.push_back(reasonIndex);
        heard.push_back("check " + std::to_string(reasonIndex));
        // Read during the call, so it shows that TaskComplete lowers the count before it asks for
        // the check.
        objectives_at_check.push_back(GameManager::Instance().Objectives);
    }
    void SwitchPlayer(std::int32_t index, bool active) override {
        switches.emplace_back(index, active);
    }
    void SetTimerPaused(bool paused) override { timer_paused.push_back(paused); }
};

class GameManagerTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        // heard is shared by the tests in this process, so entries from an earlier one would break
        // the exact comparisons.
        heard.clear();
        set_loss_feedback({.before_verdict = [] { heard.emplace_back("ad"); },
                           .after_verdict = [] { heard.emplace_back("buzz"); }});
    }
    void TearDown() override {
        // Empty hooks replace the recording ones so that they do not carry over into later tests.
        set_loss_feedback({});
        FreshEngineTest::TearDown();
    }

    RecordingController& add_controller(const std::string& name) {
        engine::SceneObject& object = engine().create_object(name);
        // The tag is what makes the object findable as a controller; the name is free, which the
        // tests use to tell levels apart.
        object.set_tag("GameController");
        return object.add_component<RecordingController>();
    }

    [[nodiscard]] long count_lines(const std::string& line) const {
        const auto lines = log_lines();
        return std::count(lines.begin(), lines.end(), line);
    }
};

TEST_F(GameManagerTest, FirstInstanceHasCreationValuesAndEveryResetStartsAgain) {
    // The second round meets the values changed at the end of the first, so a checked member or
    // static that survives the reset fails there.
    for (int round = 0; round < 2; ++round) {
        const GameManager& session = GameManager::Instance();
        EXPECT_EQ(session.totalAISpawned, 0);
        EXPECT_FALSE(session.canSpawn);
        EXPECT_FALSE(session.Initialized);
        EXPECT_EQ(session.CurrentLevel, 1);
        EXPECT_EQ(session.CurrentPlayer, 1);
        EXPECT_EQ(session.GameStatus, "");
        EXPECT_EQ(session.Objectives, 0);
        EXPECT_EQ(session.SessionStatus, 0);
        EXPECT_FALSE(session.SessionAd);
        EXPECT_EQ(GameManager::RandomintForRetry, 0);
        EXPECT_FALSE(GameManager::isretry);
        EXPECT_EQ(&GameManager::Instance(), &session);

        GameManager::Instance().CurrentLevel = 7;
        GameManager::Instance().Initialized = true;
        GameManager::Instance().GameStatus = "Loose";
        GameManager::RandomintForRetry = 3;
        GameManager::isretry = true;
        engine::Engine::reset();
    }
}

TEST_F(GameManagerTest, TaskCompleteCountsDownToZeroAndChecksEveryTime) {
    RecordingController& controller = add_controller("GameController");
    GameManager::Instance().Objectives = 3;

    // One call more than there are objectives: the count goes 2, 1, 0 and then stays at 0 instead
    // of turning negative, and the fourth call still asks for a check.
    for (int call = 0; call < 4; ++call) {
        GameManager::Instance().TaskComplete();
    }

    EXPECT_EQ(GameManager::Instance().Objectives, 0);
    EXPECT_THAT(controller.checks, ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(controller.objectives_at_check, ElementsAre(2, 1, 0, 0));
}

TEST_F(GameManagerTest, RepeatedLossReportsCountOncePerLevel) {
    RecordingController& controller = add_controller("GameController");

    // Two seconds of frames after the player's death, each reporting the loss.
    for (int frame = 0; frame < 120; ++frame) {
        GameManager::Instance().GameLoose(0);
    }

    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    // The first of the 120 calls does the work and logs "dead"; the other 119 each leave a
    // warning, so 1 + 119 accounts for the whole log.
    EXPECT_THAT(controller.checks, ElementsAre(0));
    EXPECT_THAT(heard, ElementsAre("ad", "check 0", "buzz"));
    EXPECT_EQ(count_lines("[info] dead"), 1);
    EXPECT_EQ(count_lines("[warning] Game loose being called multiple times !"), 119);
    ASSERT_EQ(log_lines().size(), 120U);
    EXPECT_EQ(log_lines().front(), "[info] dead");
}

TEST_F(GameManagerTest, ClearedStatusLetsTheNextLevelBeLostWithItsReason) {
    RecordingController& controller = add_controller("GameController");
    GameManager::Instance().GameLoose(0);

    GameManager::Instance().GameStatus.clear();  // what the next gameplay scene's controller does
    // GameStatus is what blocks repeated losses, so after the clear a second loss runs in full.
    // Reason 2 differs from the first to show that it is passed on and not kept from before.
    GameManager::Instance().GameLoose(2);

    EXPECT_THAT(controller.checks, ElementsAre(0, 2));
    EXPECT_THAT(heard, ElementsAre("ad", "check 0", "buzz", "ad", "check 2", "buzz"));
}

TEST_F(GameManagerTest, ForwardingReachesTheControllerOfTheSceneLoadedNow) {
    RecordingController& first = add_controller("FirstLevel");
    GameManager::Instance().TaskComplete();
    GameManager::Instance().SwitchPlayer(2, true);
    GameManager::Instance().PauseTimer();
    GameManager::Instance().ResumeTimer();
    EXPECT_THAT(first.checks, ElementsAre(0));
    EXPECT_THAT(first.switches, ElementsAre(std::pair<std::int32_t, bool>{2, true}));
    EXPECT_THAT(first.timer_paused, ElementsAre(true, false));
    const std::size_t first_checks = first.checks.size();

    // No frame runs after this, so first can still be read below. The lookup must already skip the
    // destroyed object.
    engine().destroy(first.object());
    clear_log();
    GameManager::Instance().TaskComplete();
    EXPECT_EQ(first.checks.size(), first_checks);  // memory lives until the frame ends
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines().front(), HasSubstr("[error] GameManager.TaskComplete:"));

    // A controller added later is found without any setup call, so a pointer kept from the first
    // lookup would not do.
    RecordingController& second = add_controller("SecondLevel");
    GameManager::Instance().TaskComplete();
    EXPECT_THAT(second.checks, ElementsAre(0));
    EXPECT_EQ(first.checks.size(), first_checks);
}

TEST_F(GameManagerTest, WithoutAControllerEveryForwardIsReportedAndDropped) {
    // A tagged object that carries no controller is no better than none.
    engine().create_object("Decoy").set_tag("GameController");
    // Starts at 2 so that the one TaskComplete below can be seen to lower it to 1 without a
    // controller.
    GameManager::Instance().Objectives = 2;

    const std::vector<std::pair<std::string, std::function<void()>>> operations{
        {"TaskComplete", [] { GameManager::Instance().TaskComplete(); }},
        {"SwitchPlayer", [] { GameManager::Instance().SwitchPlayer(0, false); }},
        {"PauseTimer", [] { GameManager::Instance().PauseTimer(); }},
        {"ResumeTimer", [] { GameManager::Instance().ResumeTimer(); }},
        {"GameLoose", [] { GameManager::Instance().GameLoose(0); }},
    };
    for (const auto& [name, call] : operations) {
        clear_log();
        call();
        // Looks for one matching line instead of comparing the whole log, since GameLoose also
        // logs the loss itself.
        EXPECT_THAT(log_lines(),
                    ::testing::Contains(HasSubstr("[error] GameManager." + name + ":")))
            << name;
    }
    // The loss still runs its own steps: only the forwarding is dropped.
    EXPECT_EQ(GameManager::Instance().Objectives, 1);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_THAT(heard, ElementsAre("ad", "buzz"));
}

TEST_F(GameManagerTest, PlayerReportsLossOnlyWhenOutOfHitPoints) {
    RecordingController& controller = add_controller("GameController");
    engine::SceneObject& slider = engine().create_object("HealthSlider");

    report_player_frame(0.5f, &slider);
    EXPECT_TRUE(slider.active_self());
    EXPECT_TRUE(controller.checks.empty());

    // Exactly 0 already counts as out of hit points. This is the loss report that hides the
    // slider; the next one shows that a null slider is accepted, and both later reports end as
    // warnings.
    report_player_frame(0.0f, &slider);
    report_player_frame(-3.0f, nullptr);
    report_player_death();
    EXPECT_FALSE(slider.active_self());
    EXPECT_THAT(controller.checks, ElementsAre(0));
    EXPECT_EQ(count_lines("[warning] Game loose being called multiple times !"), 2);
}

}  // namespace
}  // namespace sortie::core
