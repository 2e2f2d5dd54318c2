/*
 * Walks the front end from splash screen to gameplay and shop by pressing buttons, with every
 * scene built in code. SetUp ties each scene name to a builder method, which runs whenever that
 * scene is loaded and wires buttons to components by name. A press usually activates a loading bar
 * or cover, which loads the next scene when its time is up, and reach steps the engine until that
 * happens. Progress passes between scenes through GameManager, the preferences and
 * FakeLoadingScript's static scene name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "frontend/fake_loading_script.hpp"
#include "frontend/level_selection.hpp"
#include "frontend/loading_manager.hpp"
#include "frontend/main_menu.hpp"
#include "frontend/mode_selection.hpp"
#include "frontend/music.hpp"
#include "frontend/player_selection.hpp"
#include "frontend/splash_screen.hpp"
#include "frontend_test.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {
namespace {

/// What the gameplay scene's navigation does with the front end: win and go on to the next level
/// through the loading cover, or open the shop.
class GamePlayStandIn : public engine::Component {
  public:
    // The buttons made in game_play name their target component with this same text, so the two
    // must stay equal.
    static constexpr std::string_view kTypeName = "GamePlayStandIn";

    // Must be set before NextLevel is pressed, since the handler uses it without a check;
    // game_play does so while building the scene.
    engine::ObjectRef cover;

    void describe(engine::Fields& fields) override {
        fields.handler("NextLevel", [this] {
            auto& session = core::GameManager::Instance();
            auto& store = engine::preferences();
            // Taking the larger value keeps progress from falling when an earlier level is
            // replayed: winning level 1 with 3 stored leaves 3, while with 1 stored it becomes 2.
            // This must come before the increment below, or the win would count one level too
            // many.
            store.set_int(core::kCurrentlevel,
                          std::max(store.get_int(core::kCurrentlevel), session.CurrentLevel + 1));
            ++session.CurrentLevel;
            // The destination is written before the cover is shown, so it is already there when
            // the cover starts to run.
            FakeLoadingScript::sceneNameToLoad = scene_name(Scenes::LevelSelection);
            cover->set_active(true);
        });
        fields.handler("Shop",
                       [] { engine::SceneLoader::load(scene_name(Scenes::PlayerSelection)); });
    }
};

class SceneFlowTest : public testing::FrontendTest {
  protected:
    void SetUp() override {
        FrontendTest::SetUp();
        auto& scenes = host().scenes();
        // The names must match what scene_name gives for the Scenes values, including the small
        // first letter of modeSelection, because the loading bars ask for scenes through that
        // enum.
        scenes.add("SplashScreen", [this](engine::Engine&) { splash(); });
        scenes.add("MainMenu", [this](engine::Engine&) { main_menu(); });
        scenes.add("modeSelection", [this](engine::Engine&) { mode_selection(); });
        scenes.add("LevelSelection", [this](engine::Engine&) { level_selection(); });
        scenes.add("GamePlay", [this](engine::Engine&) { game_play(); });
        scenes.add("PlayerSelection", [this](engine::Engine&) { shop(); });
    }

    /// A loading bar under `parent` that leads to `next`.
    engine::SceneObject& bar(engine::SceneObject& parent, Scenes next, bool active = false) {
        auto& loading = object("Loading", &parent, active).add_component<loadingManager>();
        // One second of loading fits well inside the three seconds that reach allows by default.
        loading.LoadingTime = 1.0f;
        loading.NextScen = next;
        loading.loadingSlider = &ui<engine::Slider>("Bar", &loading.object());
        return loading.object();
    }

    void splash() {
        engine::SceneObject& root = object("Splash");
        root.add_component<SplashScreen>();
        // The splash has no button to start its bar, so the bar is active from the beginning and
        // leads on to the menu by itself.
        bar(root, Scenes::MainMenu, true);
    }

    void main_menu() {
        ui<Music>("Music");
        engine::SceneObject& root = object("Menu");
        auto& menu = root.add_component<MainMenu>();
        menu.mainMenu = &ui<engine::AudioSource>("Second", &root);
        menu.mainMenu1 = &ui<engine::AudioSource>("First", &root);
        menu.Loading = bar(root, Scenes::modeSelection);
        menu.HelpScreen = object("Help", &root);
        menu.ExitDialogue = object("Exit", &root);
        button("Play", root, "MainMenu", "PlayBtn", {}, &root);
    }

    void mode_selection() {
        engine::SceneObject& root = object("Modes");
        auto& modes = root.add_component<ModeSelection>();
        modes.SelectImage = object("Mark", &root, false);
        modes.NexT_button = object("Next", &root);
        modes.BackPanel = object("Back", &root, false);
        modes.LoadingObject = bar(root, Scenes::LevelSelection);
        // The 2 is the argument handed to SelectMod on a press; buttons whose handler takes
        // nothing pass empty braces instead.
        button("Mode2", root, "ModeSelection", "SelectMod", 2, &root);
    }

    void level_selection() {
        engine::SceneObject& root = object("Levels");
        auto& levels = root.add_component<LevelSelection>();
        // With the locks in force and only level 1 reached, the test expects the second level's
        // button to refuse a press.
        levels.Locked = true;
        levels.LoadingScreen = bar(root, Scenes::GamePlay);
        // Levels count from 1 in the object names and in the PlayLevel argument, while the two
        // lists count from 0, so Level1 is at index 0. Both lists grow together, so one index
        // means the same level in each.
        for (std::int32_t level = 1; level <= 3; ++level) {
            const std::string name = "Level" + std::to_string(level);
            levels.LevelButtons.emplace_back(
                &button(name, root, "LevelSelection", "PlayLevel", level, &root));
            levels.locks.emplace_back(object(name + "Lock", &root));
        }
        button("Start", root, "LevelSelection", "Start_fun", {}, &root);
    }

    void game_play() {
        engine::SceneObject& root = object("Game");
        auto& cover = object("Cover", &root, false).add_component<FakeLoadingScript>();
        cover.maxLoadingTime = 1.0f;
        cover.bgImage = &ui<engine::Image>("Background", &cover.object());
        cover.arrayOfBg = {{"desert"}};
        cover.loadingSlider = &ui<engine::Slider>("Bar", &cover.object());
        root.add_component<GamePlayStandIn>().cover = cover.object();
        button("NextLevel", root, "GamePlayStandIn", "NextLevel", {}, &root);
        button("ShopButton", root, "GamePlayStandIn", "Shop", {}, &root);
    }

    void shop() {
        engine::SceneObject& root = object("Shop");
        auto& made = root.add_component<PlayerSelection>();
        // BackBtn loads this scene, which is how the Back button returns the player to the game.
        made.PreviousScene = Scenes::GamePlay;
        Selection_Elements& elements = made.Selection_UI;
        elements.LoadingScreen = bar(root, Scenes::GamePlay);
        elements.Speed_Bar = &ui<engine::Image>("Speed", &root);
        elements.Handling_Bar = &ui<engine::Image>("Handling", &root);
        elements.Acceleration_Bar = &ui<engine::Image>("Acceleration", &root);
        elements.InfoText = &ui<engine::Text>("Info", &root);
        elements.InfoImage = &ui<engine::Image>("InfoImage", &root);
        elements.PlayBtn = &ui<engine::Button>("PlayBtn", &root);
        elements.NextBtn = object("NextArrow", &root);
        elements.PrevBtn = object("PrevArrow", &root);
        PlayerAttributes entry;
        entry.imgInfo = &ui<engine::Image>("Picture", &root);
        made.Players.push_back(entry);
        made.BuyButton = object("Buy", &root);
        made.playButton = object("PlayObject", &root);
        made.InsuffCoinsPanel = object("Insufficient", &root, false);
        made.CurentCash = &ui<engine::Text>("Cash", &root);
        made.GunPriceTxt = &ui<engine::Text>("Price", &root);
        // Gun k costs 100 times k, so the eight prices run from 0 to 700.
        for (int k = 0; k < 8; ++k) {
            made.Gun.emplace_back(object("Gun" + std::to_string(k), &root));
            made.GunPrices.push_back(100 * k);
        }
        button("Back", root, "PlayerSelection", "BackBtn", {}, &root);
    }

    // The path must name an object that has a Button. A failed ASSERT here leaves only this
    // helper, not the calling test, so the test goes on to its next line.
    void press(std::string_view path) {
        engine::SceneObject* found = engine().find(path);
        ASSERT_NE(found, nullptr) << path;
        ASSERT_TRUE(found->get_component<engine::Button>()->press()) << path;
    }

    /// Runs frames until `scene` is the loaded scene, for at most `seconds` of game time.
    void reach(std::string_view scene, double seconds = 3.0) {
        const double until = engine::Time::now() + seconds;
        while (engine::SceneLoader::active_scene() != scene && engine::Time::now() < until) {
            engine().step();
        }
        // The loop ends on arrival or on timeout alike, and this check tells the two apart.
        ASSERT_EQ(engine::SceneLoader::active_scene(), scene);
        engine().step();  // the new scene's first run
    }
};

TEST_F(SceneFlowTest, ButtonsLeadFromTheSplashThroughTheMenusToPlayAndBack) {
    engine::SceneLoader::load("SplashScreen");
    reach("SplashScreen");
    EXPECT_TRUE(core::GameManager::Instance().Initialized);
    reach("MainMenu");

    press("Menu/Play");
    reach("modeSelection");
    press("Modes/Mode2");
    EXPECT_NE(engine().find("Modes/Mark"), nullptr);
    reach("LevelSelection");
    // Level 1 is now stored as reached, which is why Level2 below cannot be pressed yet.
    EXPECT_EQ(engine::preferences().get_int(core::kCurrentlevel), 1);
    EXPECT_FALSE(engine().find("Levels/Level2")->get_component<engine::Button>()->can_press());

    press("Levels/Level1");
    press("Levels/Start");
    // The log line shows that Start used the level chosen by the press before it.
    EXPECT_TRUE(logged("[info] Current Level is:1"));
    reach("GamePlay");

    // The handler takes the stored level from 1 to max(1, 2) = 2 and the session's CurrentLevel
    // from 1 to 2. That opens Level2, which refused a press on the earlier visit.
    press("Game/NextLevel");
    reach("LevelSelection");
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 2);
    EXPECT_EQ(FakeLoadingScript::sceneNameToLoad, "") << "cleared as the cover's scene went";
    press("Levels/Level2");
    press("Levels/Start");
    reach("GamePlay");

    press("Game/ShopButton");
    // The shop and its Back button load their scenes directly, so 0.1 s is enough; a one-second
    // loading bar would run past this limit.
    reach("PlayerSelection", 0.1);
    press("Shop/Back");
    reach("GamePlay", 0.1);

    // The music object made by the one menu visit is still the only one.
    EXPECT_EQ(engine().find_objects_of_type<Music>().size(), 1U);
}

}  // namespace
}  // namespace sortie::frontend
