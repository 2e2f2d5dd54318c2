// The gameplay scene's start-up, where the controller keeps one level's content and destroys every
// other level's, and one frame of play once it runs. The scene is built in code the way the
// gameplay scene is laid out: every level's content, spawn point and finish points, the players,
// the result panels and a layout per level for the gameplay manager.
#include <benchmark/benchmark.h>

#include <limits>

#include <string>

#include "core/game_manager.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "mission/game_player.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/ui.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/kits/shooter/weapons.hpp"
#include "temp_dir.hpp"

namespace {

namespace engine = sortie::engine;
namespace mission = sortie::mission;

constexpr int kPropsPerLevel = 12;
// BM_LevelStartUp compares Objectives with a literal 3, so look at that check when changing this
// number.
constexpr int kStepsPerLevel = 4;
constexpr int kPlayers = 3;

engine::SceneObject& child(engine::SceneObject& parent, const std::string& name) {
    return parent.engine().create_object(name, &parent);
}

// Builds name/Title with three Text children under it, then stores the panel in the caller's slot.
// The headshot child's name is a parameter because the panels differ in its spelling.
void result_panel(engine::SceneObject& canvas, engine::ObjectRef& slot, const std::string& name,
                  const std::string& headshots) {
    engine::SceneObject& panel = child(canvas, name);
    engine::SceneObject& title = child(panel, "Title");
    for (const std::string& part : {headshots, std::string("TotalKills"), std::string("Reward")}) {
        child(title, part).add_component<engine::Text>();
    }
    slot = panel;
}

// Lays out the canvas, the controller, the players, the levels and the layouts in that order,
// since later parts refer to earlier ones: the controller's player entries need the canvas, and
// the manager needs the first player's weapon list.
void build_gameplay_scene(engine::Engine& world, int levels) {
    // Lives until the function returns, so the whole scene is built within one batch.
    engine::Engine::ConstructionBatch batch(world);
    world.create_object("SFXController");
    engine::SceneObject& canvas = world.create_object("Canvas");
    auto& health = child(canvas, "Health").add_component<engine::Slider>();
    health.max_value = 100.0f;

    engine::SceneObject& controller_object = world.create_object("GameController");
    controller_object.set_tag("GameController");
    auto& controller = controller_object.add_component<mission::GameController>();
    controller.PlayableLevels = levels;
    controller.NextScene = sortie::frontend::Scenes::GamePlay;

    engine::SceneObject& players = world.create_object("Players");
    engine::SceneObject* soldier = nullptr;
    for (int i = 0; i < kPlayers; ++i) {
        engine::SceneObject& body = child(players, "Player" + std::to_string(i));
        auto& controls =
            child(canvas, "Controls" + std::to_string(i)).add_component<engine::CanvasGroup>();
        controller.Players.push_back({body, controls});
        // Only the first player gets the player component and ten weapons; the others are bare
        // bodies with a control group each.
        if (i == 0) {
            soldier = &body;
            body.add_component<mission::GamePlayer>().health_slider = health;
            auto& list = body.add_component<sortie::kits::WeaponList>();
            for (int w = 0; w < 10; ++w) {
                engine::SceneObject& gun = child(body, "W" + std::to_string(w));
                gun.add_component<sortie::kits::WeaponBehavior>();
                list.weapons.emplace_back(gun);
            }
        }
    }

    engine::SceneObject& level_root = world.create_object("Levels");
    for (int k = 0; k < levels; ++k) {
        // Names count from 1 while indices count from 0, so k = 0 makes Level1.
        const std::string n = std::to_string(k + 1);
        engine::SceneObject& content = child(level_root, "Level" + n);
        // Switched off before anything is added, so the props, spawn and finish points are created
        // under an inactive parent.
        content.set_active(false);
        // With the spawn point, four finish points and the content object itself, a level comes to
        // 12 + 1 + 4 + 1 = 18 objects, so 100 levels make 1800.
        for (int p = 0; p < kPropsPerLevel; ++p) {
            child(content, "Prop" + std::to_string(p)).add_component<engine::Image>();
        }
        engine::SceneObject& spawn = child(content, "PlayerSpawn");
        mission::Level_Data level;
        level.LevelObject = content;
        level.PrimaryPlayer = {0, spawn};
        for (int j = 0; j < kStepsPerLevel; ++j) {
            level.Objectives.push_back(
                {child(content, "Finish" + std::to_string(j)), "Reach point " + std::to_string(j)});
        }
        // The limit is 3 minutes 30 seconds, 210 seconds in all.
        level.isTimeBased = true;
        level.Minutes = 3;
        level.Seconds = 30;
        controller.Levels.push_back(std::move(level));
    }

    mission::Game_Dialogues& ui = controller.Game_Elements;
    result_panel(canvas, ui.LevelComplete, "LevelComplete", "HeadShootBg");
    result_panel(canvas, ui.FinalComplete, "FinalComplete", "HeadShootBg");
    // This panel's child is spelled HeadshotBg, unlike HeadShootBg in the two above.
    result_panel(canvas, ui.LevelFailed, "LevelFailed", "HeadshootBg");
    engine::SceneObject& timer = child(canvas, "Timer");
    ui.Timer = timer;
    ui.Timer_txt = child(timer, "Text").add_component<engine::Text>();
    ui.InstructionText = child(canvas, "Instruction").add_component<engine::Text>();
    ui.LoadingScreen = child(canvas, "LoadingScreen");

    auto& manager =
        world.create_object("GamePlayManager").add_component<mission::GamePlayManager>();
    // soldier was set in the pass for player 0, so kPlayers has to be at least 1 or this
    // dereferences null.
    manager.weapon = soldier->get_component<sortie::kits::WeaponList>();
    manager.RemainingCoins = child(canvas, "Coins").add_component<engine::Text>();
    // Two environments, of which only entry 1 is given a spawn position and layouts; entry 0 keeps
    // its defaults.
    manager.arrayOfEnviornment.resize(2);
    manager.arrayOfEnviornment[1].spawnPostion = world.create_object("LayoutSpot");
    for (int k = 0; k < levels; ++k) {
        // Layouts are made as templates, not as ordinary objects of the world, and are named from
        // 0: the first is Layout0.
        engine::SceneObject& layout = world.create_template("Layout" + std::to_string(k));
        for (int p = 0; p < kPropsPerLevel; ++p) {
            child(layout, "Crate" + std::to_string(p));
        }
        manager.arrayOfEnviornment[1].arrayOfSpawnLevels.emplace_back(layout);
    }
}

// Replaces the shared engine, so references into the previous one must not be used after this
// call. The caller keeps the directory alive for as long as the engine uses it. Both log outputs
// are turned off to keep logging out of the figures.
engine::Engine& fresh_engine(const sortie::testing::TempDir& dir) {
    engine::Engine& world = engine::Engine::reset();
    engine::EngineHost(world).set_data_path(dir.path());
    engine::EngineHost(world).logger().enable_memory(false);
    engine::EngineHost(world).logger().enable_standard_error(false);
    return world;
}

// Level 1 is the worst case for the clean-up: every other level's content goes.
void BM_LevelStartUp(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    const int levels = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The first step uses the scene up by destroying the other levels' content, so each
        // iteration needs a new engine and scene, built with the timer stopped.
        state.PauseTiming();
        engine::Engine& world = fresh_engine(dir);
        // Set before the step, because the start-up that the step runs depends on the current
        // level.
        sortie::core::GameManager::Instance().CurrentLevel = 1;
        build_gameplay_scene(world, levels);
        state.ResumeTiming();
        // The only timed work apart from the object count: the first step of a newly built scene.
        world.step();
        benchmark::DoNotOptimize(world.object_count());
    }
    // Checked once after the loop, so it judges the value the last iteration left.
    if (sortie::core::GameManager::Instance().Objectives != 3) {
        state.SkipWithError("the level did not start");
    }
    state.counters["levels"] = levels;
    // Drops the engine while its data directory still exists; dir goes when the function returns.
    engine::Engine::reset();
}
// Five times the levels shows how the clean-up grows with the content to be destroyed.
BENCHMARK(BM_LevelStartUp)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond);

// The level's own bookkeeping with nobody on the field: no enemies, nobody walking, the clock
// pinned. Context for BM_LevelFrameInFight, which plays the real level.
void BM_EmptyLevelFrame(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    engine::Engine& world = fresh_engine(dir);
    // The argument is the level played, not the number of levels: the scene has 20 either way, so
    // the two runs differ in which one is kept.
    const auto level = static_cast<std::int32_t>(state.range(0));
    sortie::core::GameManager::Instance().CurrentLevel = level;
    build_gameplay_scene(world, 20);
    // Takes the start-up out of the timed loop. The clock is pinned only after this step, once the
    // level has begun.
    world.step();
    // The clock never runs out however many frames the benchmark takes (tens of millions on a
    // fast machine): a second off the largest float leaves it where it is.
    world.find("GameController")->get_component<mission::GameController>()->LevelTime =
        std::numeric_limits<float>::max();
    for (auto _ : state) {
        world.step();
    }
    // A status that is no longer empty means the level finished, and the later frames would not
    // have measured play.
    if (!sortie::core::GameManager::Instance().GameStatus.empty()) {
        state.SkipWithError("the level ended during the frames");
    }
    state.counters["objects"] = static_cast<double>(world.object_count());
    engine::Engine::reset();
}
BENCHMARK(BM_EmptyLevelFrame)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
