/*
 * Checks the timed storytelling around a mission: briefing texts typed letter by letter, a cut
 * scene that gives way to the level, and tutorial prompts that follow one another. The fixtures
 * build their objects on a fresh engine, wire them, and then move them on with single steps or
 * stretches of time. Much of what is checked depends on which clock a wait uses, so several tests
 * change the time scale to tell real time from game time. The current level and the number of open
 * objectives are shared through the one GameManager instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "core/game_manager.hpp"
#include "fresh_engine.hpp"
#include "mission/briefing.hpp"
#include "mission/cut_scen_manager_scripts.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_tutorial.hpp"
#include "mission/type_writer.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission {
namespace {

using ::testing::IsEmpty;

class BriefingTest : public sortie::testing::FreshEngineTest {
  protected:
    // Sets the current level first, because that is what decides the briefing to type. The text
    // starts as a placeholder, so a test can see whether the typewriter replaced it. The returned
    // reference is the label the typewriter on the same object writes into.
    engine::Text& typewriter(std::int32_t level, float pause) {
        core::GameManager::Instance().CurrentLevel = level;
        engine::SceneObject& object = engine().create_object("Briefing");
        engine::Text& text = object.add_component<engine::Text>();
        text.text = "placeholder";
        object.add_component<TypeWriter>().letterPause = pause;
        return text;
    }
    // Counts log lines that equal the whole string, not lines that contain it. A typed briefing is
    // expected to leave one such line, a level without a briefing none.
    [[nodiscard]] long count_call_lines() const {
        const auto lines = log_lines();
        return std::count(lines.begin(), lines.end(), "[info] call");
    }
};

struct Briefing {
    std::int32_t level;
    std::string_view text;
};

// As the players read them: spelling and spacing (double and trailing spaces) are theirs.
constexpr Briefing kBriefings[] = {
    {1,
     "Alpha 1!!  This is your Driving Test pick some passeger and drop them in City so Let's Go."},
    {2,
     "Commandor!!  This is mission One pick the Army Commandors and Drop them in The Army Base "
     "training Center"},
    {3,
     "Major!!  Enemies Buse are following you in the City  Shoot them and pick Army Cammandor "
     "Back at Army Base."},
    {4,
     "Attention!! In the Sea Some Enimies Aircarft are flying Be safe and Shoot the Enimies "
     "AirCarft and Drop Army Mens in the other City "},
    {5,
     "Commandor!!! In the City Enimies Robots are walking freely Be safe and shoot all the "
     "robots and Park the Bus"},
    {6,
     "Commandor!! One of our Army Campu under Robots Control Go their and Shoot them and free "
     "the armys Commandors"},
    {7,
     "OFFICER!! are going other City  but some enimies are in the Army Campu go shoot them and "
     "drop them other City by flying  "},
    {8,
     "OFFICER!!  pick the army and Drop them in the city Enemies Busses and Enemies Robots are "
     "following you  "},
    {9, "OFFICER!! Enemy Busses , aircarft and Robot are in the city Kills them"},
    {10,
     "Dirver!! You are doing a great job. Pick the armys and drop them at safe point thire "
     "are Enemies in the city shoot them and drop the army force safe."},
    {11,
     "Colonel!! Never lose hope you can destroy them all.Be confident! Nation'll be proud of "
     "you"},
    {12, "Colonel!! Great Job you are a real hero. Few more efforts are required"},
    {13,
     "Colonel!! You are trapped and air crafts are comming deffend your power and destroy "
     "them all"},
    {14, "Colonel!! destruct their whole area show them the power of your Army"},
    {15,
     "Colonel!! Take the revenge hit them hard. One taste of battle they'll never try to look "
     "at us again"},
    {16, "Colonel!! Shoot your targets and defend your Glory. Victroy'll be our's"},
    {17, "Colonel!! Peace or War they need lessson.Let them show waht we could do"},
    {18, "Colonel!!  Because they love to be kicked around rather talks. so lets kick them out"},
    {19,
     "Colonel!! Its your last war win or lose now in your hands. Do your best to save your "
     "Nation"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Briefing; a failing row is then reported by its level.
void PrintTo(const Briefing& briefing, std::ostream* out) {
    *out << "level " << briefing.level;
}

class BriefingTableTest : public ::testing::TestWithParam<Briefing> {};

TEST_P(BriefingTableTest, TheLevelsBriefingIsTheWrittenText) {
    EXPECT_EQ(briefing_for(GetParam().level), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, BriefingTableTest, ::testing::ValuesIn(kBriefings),
                         [](const auto& info) {
                             // Test names must be unique within the suite and made of letters and
                             // digits, so two rows with the same level would clash.
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(BriefingTest, OnlyTheNineteenLevelsHaveABriefing) {
    // 0 and 20 lie just outside the range at either end; -3 covers a negative level.
    for (std::int32_t level : {0, 20, -3}) {
        EXPECT_THAT(briefing_for(level), IsEmpty()) << level;
    }
}

TEST_F(BriefingTest, TypesOneLetterAtATimeInGameTimeAndKeepsTheTrailingSpace) {
    // Level 4's text ends in a space, so the full comparison at the end fails if anything trims
    // it.
    engine::Text& text = typewriter(4, 0.5f);
    const std::string_view briefing = briefing_for(4);
    engine().step();
    EXPECT_EQ(text.text, "A");
    // Each letter waits a frame, then half a second.
    engine().run_for(1.1);
    // A letter takes 0.5 s plus a frame, about 0.52 s. The second and third are due about 0.52 s
    // and 1.03 s after the first and the fourth at about 1.55 s, so 1.1 s leaves "Att".
    EXPECT_EQ(text.text, briefing.substr(0, 3));
    // Allows a full letter's time for the entire text although three letters are already out,
    // which leaves some slack at the end.
    engine().run_for((0.5 + 1.0 / 60.0) * static_cast<double>(briefing.size()));
    EXPECT_EQ(text.text, briefing);
    EXPECT_EQ(count_call_lines(), 1);
}

TEST_F(BriefingTest, TypesInRealTimeWhileThePanelHoldsTheGamesClock) {
    engine::Text& text = typewriter(9, 0.05f);
    engine().step();
    engine::Time::set_scale(0.0f);
    // 70 letters: 3.5 s of pauses plus one frame each, the same with the clock stopped.
    engine().run_for(3.5 + 70.0 / 60.0 - 0.2);
    EXPECT_GT(text.text.size(), 50U);
    EXPECT_LT(text.text.size(), 70U);
    engine().run_for(0.4);
    EXPECT_EQ(text.text, briefing_for(9));
}

TEST_F(BriefingTest, LevelWithoutABriefingTypesNothing) {
    engine::Text& text = typewriter(20, 0.01f);
    engine().run_for(2.0);
    // The placeholder is gone too: the label is cleared even when there is nothing to type.
    EXPECT_EQ(text.text, "");
    EXPECT_EQ(count_call_lines(), 0);
}

// Starts inside a playing cut scene, with the level scene registered under the name it will load.
class CutSceneTest : public sortie::testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().scenes().add("GamePlay", [](engine::Engine& e) { e.create_object("Level"); });
        // The builder runs when the scene is loaded and hands the cover to the fixture, so cover_
        // is empty until then. The cover is hidden before the cut scene gets it, which makes its
        // later activation visible to the tests.
        host().scenes().add("CutScenZombie", [this](engine::Engine& e) {
            engine::SceneObject& cover = e.create_object("Cover");
            cover.set_active(false);
            cover_ = cover;
            e.create_object("CutScene").add_component<CutScenManagerScripts>().LoadingPanel = cover;
        });
        engine().load_scene("CutScenZombie");
        engine().step();
        engine().step();
    }
    engine::ObjectRef cover_;
};

TEST_F(CutSceneTest, PlaysFiftyTwoRealSecondsThenCoversAndLoadsTheLevel) {
    // At scale 5, 52 s of game time would be over after 10.4 real seconds. A cover still hidden at
    // 51.9 s therefore shows that the play is timed by the real clock.
    engine::Time::set_scale(5.0f);
    engine().run_for(51.9);
    EXPECT_FALSE(cover_->active_self());
    engine().run_for(0.2);
    EXPECT_TRUE(cover_->active_self());
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
    // The load waits 4 s of game time: 0.8 s of real time at scale 5.
    engine().run_for(0.5);
    EXPECT_EQ(engine().active_scene_name(), "CutScenZombie");
    engine().run_for(0.5);
    EXPECT_EQ(engine().active_scene_name(), "GamePlay");
}

// Skipping at 50 s covers the screen and asks for an advertisement at once, but the original wait
// runs on and asks for a second at about 52 s. The level arrives about 4 s after the skip, at 54
// s, rather than 4 s after the end of the wait.
TEST_F(CutSceneTest, SkipLateInThePlayStillLetsTheWaitFinish) {
    engine().run_for(50.0);
    auto* cut = engine().find_object_of_type<CutScenManagerScripts>();
    ASSERT_NE(cut, nullptr);
    cut->skip();
    EXPECT_TRUE(cover_->active_self());
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
    engine().run_for(2.1);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 2);
    EXPECT_EQ(engine().active_scene_name(), "CutScenZombie");
    engine().run_for(2.0);
    EXPECT_EQ(engine().active_scene_name(), "GamePlay");
}

class TutorialTest : public sortie::testing::FreshEngineTest {
  protected:
    // Builds a tagged controller, a hidden message frame and the given number of hidden prompts,
    // then runs one frame, during which the tutorial shows the frame and its first prompt. The
    // fields must therefore be filled before that step.
    GameTutorial& tutorial(int prompts) {
        engine::SceneObject& controller = engine().create_object("GameController");
        controller.set_tag("GameController");
        controller.add_component<GameController>();
        engine::SceneObject& frame = engine().create_object("Frame");
        frame.set_active(false);
        frame_ = frame;
        auto& made = engine().create_object("Tutorial").add_component<GameTutorial>();
        made.MsgPanel = frame;
        for (int i = 0; i < prompts; ++i) {
            engine::SceneObject& prompt = engine().create_object("Prompt" + std::to_string(i + 1));
            prompt.set_active(false);
            made.Instruction.emplace_back(prompt);
        }
        core::GameManager::Instance().Objectives = 5;
        engine().step();
        // Set again because the first frame may have changed the count; the tests can then rely on
        // starting from 5.
        core::GameManager::Instance().Objectives = 5;
        return made;
    }
    engine::ObjectRef frame_;
};

// ShowInstruction takes the number of the prompt being acknowledged, counted from 1, while
// Instruction is indexed from 0: ShowInstruction(1) closes Instruction[0]. The next prompt follows
// about three seconds later.
TEST_F(TutorialTest, EachAcknowledgedPromptLeadsToTheNextAndTheLastCountsOneTask) {
    GameTutorial& t = tutorial(3);
    EXPECT_TRUE(frame_->active_self());
    EXPECT_TRUE(t.Instruction[0]->active_self());
    // With the clock stopped here, the scale of 1 after the acknowledgement has to come from
    // ShowInstruction.
    engine::Time::set_scale(0.0f);

    t.ShowInstruction(2);  // not the prompt on screen
    EXPECT_TRUE(t.Instruction[0]->active_self());
    t.ShowInstruction(1);
    EXPECT_FLOAT_EQ(engine::Time::scale(), 1.0f);
    EXPECT_FALSE(frame_->active_self());
    EXPECT_FALSE(t.Instruction[0]->active_self());
    t.ShowInstruction(1);  // twice: nothing more
    engine().run_for(3.1);
    EXPECT_TRUE(t.Instruction[1]->active_self());
    EXPECT_TRUE(frame_->active_self());

    t.ShowInstruction(2);
    engine().run_for(3.1);
    t.ShowInstruction(3);
    // The last prompt has the same three-second wait: the count is still 5 after 2.9 s and drops
    // to 4 by 3.1 s. The ten seconds that follow show that it is not taken off again.
    engine().run_for(2.9);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 5);
    engine().run_for(0.2);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 4);
    engine().run_for(10.0);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 4);
}

}  // namespace
}  // namespace sortie::mission
