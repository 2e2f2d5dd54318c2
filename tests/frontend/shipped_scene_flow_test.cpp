#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "frontend/music.hpp"
#include "game/content_dir.hpp"
#include "game/headless_game.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"
#include "temp_dir.hpp"

namespace sortie::frontend {
namespace {

/// The shipped scene files, headless, moved along only by the buttons a player would press.
class ShippedSceneFlowTest : public ::testing::Test {
  protected:
    ShippedSceneFlowTest()
        : game_(game::HeadlessSettings{
              .data_dir = dir_.path(), .scene_dir = game::default_scene_dir(), .seed = 5}) {}

    [[nodiscard]] engine::Engine& engine() const { return game_.engine(); }

    /// Presses the button at `path` once it is on screen, within `seconds` of real time.
    void press(std::string_view path, double seconds = 5.0) {
        const double until = engine().clock().real_now + seconds;
        while (engine().clock().real_now < until) {
            if (engine::SceneObject* found = engine().find(path)) {
                if (auto* button = found->get_component<engine::Button>();
                    button != nullptr && button->press()) {
                    return;
                }
            }
            step();
        }
        ADD_FAILURE() << "no pressable " << path << " in " << engine().active_scene_name()
                      << " after " << seconds << " s";
    }

    /// Runs frames until `scene` is loaded and has had its first frame.
    void reach(std::string_view scene, double seconds = 30.0) {
        const double until = engine().clock().real_now + seconds;
        while (engine().active_scene_name() != scene && engine().clock().real_now < until) {
            step();
        }
        ASSERT_EQ(engine().active_scene_name(), scene);
        step();
    }

    /// Wins the running level the way its kills would: one finished objective at a time.
    void win_level() {
        press("Canvas/Briefing/Start");
        core::GameManager& session = core::GameManager::Instance();
        for (int guard = 0; guard < 100 && session.Objectives > 0; ++guard) {
            session.TaskComplete();
            step();
        }
        EXPECT_EQ(session.Objectives, 0);
    }

    /// One frame; a tutorial prompt that has come up is acknowledged, as a player would, since it
    /// holds the clock (and with it every loading cover) until then.
    void step() {
        game_.step();
        for (engine::Button* button : engine::pressable_buttons(engine())) {
            if (button->object().path().starts_with("Canvas/Tutorial/")) {
                button->press();
            }
        }
    }

    sortie::testing::TempDir dir_;
    game::HeadlessGame game_;
};

TEST_F(ShippedSceneFlowTest, ButtonsLeadThroughTheMenusIntoALevelAndBack) {
    game_.boot("SplashScreen");
    reach("SplashScreen");
    reach("MainMenu");
    press("Canvas/Menu/Play");
    reach("modeSelection");
    press("Canvas/Modes/Mode2");
    reach("LevelSelection");
    EXPECT_EQ(engine().preferences().get_int(core::kCurrentlevel), 1);
    EXPECT_FALSE(
        engine().find("Canvas/Page1/Level2")->get_component<engine::Button>()->can_press());
    press("Canvas/Page1/Level1");
    press("Canvas/Play");
    reach("CutScenZombie");
    press("Canvas/Skip");
    reach("GamePlay");
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 1);

    win_level();
    press("Canvas/LevelComplete/Next", 30.0);
    reach("LevelSelection");
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 2);
    EXPECT_EQ(engine().preferences().get_int(core::kCurrentlevel), 2);
    press("Canvas/Page1/Level2");
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 2);
    press("Canvas/Play");
    reach("CutScenZombie");
    press("Canvas/Skip");
    reach("GamePlay");

    win_level();
    press("Canvas/LevelComplete/Shop", 30.0);
    reach("PlayerSelection");
    press("Canvas/Back");
    reach("modeSelection");
    EXPECT_EQ(engine().find_objects_of_type<Music>().size(), 1U);
}

}  // namespace
}  // namespace sortie::frontend
