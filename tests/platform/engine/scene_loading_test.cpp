/*
 * Checks how the engine swaps one scene for another: at once, over several frames in the
 * background, for a name it does not know, and when two requests compete. The fixture registers
 * two small scenes, Menu and Game, which build a root object with a Counter. A test asks for a
 * load, steps the engine so that the swap can take place at the end of a frame, and then looks at
 * what is left. ObjectRef handles show which objects went, since they turn false once their object
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

struct Counter : Component {
    static constexpr std::string_view kTypeName = "Counter";
    int steps = 0;
    void on_update() override { ++steps; }
};

// A global rather than a member, because the Leaver goes with its scene before the test can read
// the result.
bool g_leaver_finished_step = false;

/// Asks for a scene change from inside its own step, then goes on with that step.
struct Leaver : Component {
    static constexpr std::string_view kTypeName = "Leaver";
    void on_update() override {
        SceneLoader::load("Menu");
        g_leaver_finished_step = true;
    }
};

class SceneLoadingTest : public FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().scenes().add(
            "Menu", [](Engine& e) { e.create_object("MenuRoot").add_component<Counter>(); });
        host().scenes().add(
            "Game", [](Engine& e) { e.create_object("GameRoot").add_component<Counter>(); });
    }
};

TEST_F(SceneLoadingTest, ImmediateLoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsSurvivors) {
    engine().load_scene("Game");
    engine().step();
    SceneObject& music = engine().create_object("Music");
    music.keep_across_loads();
    // Not marked as kept itself: it has to survive as a child of Music.
    SceneObject& child = engine().create_object("Track", &music);
    g_leaver_finished_step = false;
    auto& leaver = engine().create_object("Controller").add_component<Leaver>();
    const ObjectRef game_root(engine().find("GameRoot"));
    const ObjectRef controller(leaver.object());
    engine().step();  // first run and first step of the leaver, which asks for the menu

    EXPECT_TRUE(g_leaver_finished_step);
    EXPECT_FALSE(game_root);
    EXPECT_FALSE(controller);
    EXPECT_EQ(SceneLoader::active_scene(), "Menu");
    EXPECT_NE(engine().find("MenuRoot"), nullptr);
    EXPECT_EQ(engine().find("Music"), &music);
    EXPECT_EQ(engine().find("Music/Track"), &child);
}

TEST_F(SceneLoadingTest, BackgroundLoadLetsTheOldSceneRunUntilItCompletes) {
    engine().load_scene("Menu");
    engine().step();
    auto* menu_counter = engine().find("MenuRoot")->get_component<Counter>();
    const ObjectRef menu_root(engine().find("MenuRoot"));
    engine().step();
    const int before = menu_counter->steps;

    const LoadOperation load = SceneLoader::load_in_background("Game");
    EXPECT_FALSE(load.is_done());
    engine().step();
    engine().step();
    EXPECT_FALSE(load.is_done());
    EXPECT_TRUE(menu_root);
    EXPECT_EQ(menu_counter->steps, before + 2);
    EXPECT_LT(load.progress(), 1.0f);
    // The third step completes the load and destroys the menu, so menu_counter must not be read
    // from here on.
    engine().step();
    EXPECT_TRUE(load.is_done());
    EXPECT_EQ(load.progress(), 1.0f);
    EXPECT_FALSE(menu_root);
    EXPECT_EQ(SceneLoader::active_scene(), "Game");
}

TEST_F(SceneLoadingTest, KeptObjectsSequenceCanWaitForABackgroundLoad) {
    SceneObject& keeper = engine().create_object("Keeper");
    keeper.keep_across_loads();
    auto& counter = keeper.add_component<Counter>();
    std::string seen;
    // The lambda outlives its coroutine: the coroutine reads the captures through it.
    auto waiting_for_load = [&]() -> Sequence {
        // Runs inside start_sequence, so the load is already asked for when the frames begin. The
        // sequence belongs to the kept object and so outlives the scene change it waits for.
        co_await wait::for_load(SceneLoader::load_in_background("Game"));
        seen = SceneLoader::active_scene();
    };
    counter.start_sequence(waiting_for_load);
    engine().run_frames(5);
    EXPECT_EQ(seen, "Game");
}

TEST_F(SceneLoadingTest, UnknownSceneIsAnErrorAndChangesNothing) {
    engine().load_scene("Menu");
    engine().step();
    SceneLoader::load("Nowhere");
    const LoadOperation load = SceneLoader::load_in_background("Nowhere");
    // A known scene took three frames in the background test above, so after ten an operation that
    // is still not done was turned down, not just late.
    engine().run_frames(10);
    EXPECT_FALSE(load.is_done());
    EXPECT_EQ(SceneLoader::active_scene(), "Menu");
    ASSERT_EQ(log_lines().size(), 2U);
    EXPECT_EQ(log_lines()[0],
              "[error] Scene \"Nowhere\" cannot be loaded: there is no scene by that name");
}

TEST_F(SceneLoadingTest, NewestLoadRequestWinsAndTheOlderOneNeverReportsDone) {
    struct Case {
        const char* name;
        bool first_in_background;
        bool second_in_background;
    };
    const std::vector<Case> cases{
        {"background, then immediate", true, false},
        {"immediate, then background", false, true},
        {"background, then background", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepares the fixture again, so that a case does not start from the scene the previous
        // one loaded.
        SetUp();
        const auto request = [](bool background, const char* scene) {
            if (background) {
                return SceneLoader::load_in_background(scene);
            }
            SceneLoader::load(scene);
            // An immediate load hands back no operation. The empty one reports not done, so the
            // newer request is checked for completion only when it was a background load.
            return LoadOperation{};
        };
        const LoadOperation older = request(c.first_in_background, "Menu");
        const LoadOperation newer = request(c.second_in_background, "Game");
        engine().run_frames(10);
        EXPECT_EQ(SceneLoader::active_scene(), "Game");
        EXPECT_NE(engine().find("GameRoot"), nullptr);
        EXPECT_EQ(engine().find("MenuRoot"), nullptr);
        EXPECT_FALSE(older.is_done());
        if (c.second_in_background) {
            EXPECT_TRUE(newer.is_done());
        }
    }
}

TEST_F(SceneLoadingTest, SingleInstanceFoundAfreshAfterASceneChange) {
    static Ref<Counter> instance;
    instance = engine().find_object_of_type<Counter>();
    engine().load_scene("Menu");
    engine().step();
    EXPECT_FALSE(instance) << "the old scene's counter went with its scene";
    // The Ref does not move on to the new scene's Counter by itself; it has to be looked up again.
    instance = engine().find_object_of_type<Counter>();
    EXPECT_EQ(instance->object().name(), "MenuRoot");
    // The Ref is static and outlives the test, so it is emptied before the engine it points into
    // goes away.
    instance.reset();
}

}  // namespace
}  // namespace sortie::engine
