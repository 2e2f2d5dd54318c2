#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game_manager.hpp"
#include "fresh_engine.hpp"
#include "mission/briefing.hpp"
#include "mission/game_controller.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;

class BriefingTest : public sortie::testing::FreshEngineTest {
  protected:
    engine::Text& typewriter(std::int32_t level, float pause) {
        core::GameManager::Instance().CurrentLevel = level;
        engine::SceneObject& object = engine().create_object("Briefing");
        engine::Text& text = object.add_component<engine::Text>();
        text.text = "placeholder";
        object.add_component<TypeWriter>().letterPause = pause;
        return text;
    }
    [[nodiscard]] long count_call_lines() const {
        const auto lines = log_lines();
        return std::count(lines.begin(), lines.end(), "[info] call");
    }
};

TEST_F(BriefingTest, EveryLevelHasItsBriefingAndOnlyThoseDo) {
    EXPECT_EQ(briefing_for(1),
              "Alpha 1!!  This is your Driving Test pick some passeger and drop them in City so "
              "Let's Go.");
    EXPECT_THAT(std::string(briefing_for(4)), EndsWith("other City "));
    EXPECT_THAT(std::string(briefing_for(7)), EndsWith("by flying  "));
    EXPECT_EQ(briefing_for(9).size(), 70U);
    EXPECT_EQ(briefing_for(19),
              "Colonel!! Its your last war win or lose now in your hands. Do your best to save "
              "your Nation");
    for (std::int32_t level : {0, 20, -3}) {
        EXPECT_THAT(briefing_for(level), IsEmpty()) << level;
    }
}

TEST_F(BriefingTest, TypesOneLetterAtATimeInGameTimeAndKeepsTheTrailingSpace) {
    engine::Text& text = typewriter(4, 0.5f);
    const std::string_view briefing = briefing_for(4);
    engine().step();
    EXPECT_EQ(text.text, "A");
    // Each letter waits a frame, then half a second.
    engine().run_for(1.1);
    EXPECT_EQ(text.text, briefing.substr(0, 3));
    engine().run_for((0.5 + 1.0 / 60.0) * static_cast<double>(briefing.size()));
    EXPECT_EQ(text.text, briefing);
    EXPECT_EQ(count_call_lines(), 1);
}

TEST_F(BriefingTest, TimeScaleSetsThePace) {
    engine::Text& text = typewriter(9, 0.05f);
    engine().step();
    engine::Time::set_scale(0.0f);
    engine().run_for(5.0);
    EXPECT_EQ(text.text, "O");
    engine::Time::set_scale(1.0f);
    // 70 letters: 3.5 s of pauses plus one frame each.
    engine().run_for(3.5 + 70.0 / 60.0 - 0.2);
    EXPECT_LT(text.text.size(), 70U);
    engine().run_for(0.4);
    EXPECT_EQ(text.text, briefing_for(9));
}

TEST_F(BriefingTest, LevelWithoutABriefingTypesNothing) {
    engine::Text& text = typewriter(20, 0.01f);
    engine().run_for(2.0);
    EXPECT_EQ(text.text, "");
    EXPECT_EQ(count_call_lines(), 0);
}

class CutSceneTest : public sortie::testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        engine().scenes().add("GamePlay", [](engine::Engine& e) { e.create_object("Level"); });
        engine().scenes().add("CutScenZombie", [this](engine::Engine& e) {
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
        core::GameManager::Instance().Objectives = 5;
        return made;
    }
    engine::ObjectRef frame_;
};

TEST_F(TutorialTest, EachAcknowledgedPromptLeadsToTheNextAndTheLastCountsOneTask) {
    GameTutorial& t = tutorial(3);
    EXPECT_TRUE(frame_->active_self());
    EXPECT_TRUE(t.Instruction[0]->active_self());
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
    engine().run_for(2.9);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 5);
    engine().run_for(0.2);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 4);
    engine().run_for(10.0);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 4);
}

}  // namespace
}  // namespace sortie::mission
