/*
 * Builds a complete mission scene in code, with players, levels, screens, sounds and optionally a
 * manager, and offers helpers to read the outcome. build() creates and wires the objects and runs
 * an optional hook on the controller, but steps no frame; start() sets the current level, builds,
 * and runs the first frame. The returned MissionScene holds references into the engine's objects,
 * so those can go stale when another scene is loaded. Names and nesting matter here, because some
 * objects are looked up by path or by name.
 */
#include "mission_scene.hpp"

#include <algorithm>

#include "core/game_manager.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/loss_feedback.hpp"

namespace sortie::mission::testing {

namespace {

// Created in whichever engine is current, as a child of the given parent, and then switched on or
// off.
engine::SceneObject& child(engine::SceneObject& parent, const std::string& name,
                           bool active = true) {
    engine::SceneObject& made = engine::Engine::current().create_object(name, &parent);
    made.set_active(active);
    return made;
}

engine::Text& text_at(engine::SceneObject& parent, const std::string& name) {
    return child(parent, name).add_component<engine::Text>();
}

// The name of the headshot slot is a parameter because the panels do not agree on it: the failed
// panel spells it "HeadshootBg", the two others "HeadShootBg".
engine::SceneObject& result_panel(engine::SceneObject& canvas, const std::string& name,
                                  const std::string& headshot_slot) {
    engine::SceneObject& panel = child(canvas, name);
    engine::SceneObject& title = child(panel, "Title");
    // The text sits one level below the slot object, as a label inside a badge does.
    child(child(title, headshot_slot), "Value").add_component<engine::Text>();
    text_at(title, "TotalKills");
    text_at(title, "Reward");
    return panel;
}

}  // namespace

// Looks for the text on the object at the path or below it, since a headshot value sits one level
// deeper than its slot. Inactive children count too, so a hidden panel can be read. "<missing>"
// keeps a wrong path apart from a text that is merely blank. The panel reference itself must be
// set.
std::string MissionScene::slot(const engine::ObjectRef& panel, const std::string& path) {
    engine::SceneObject* at = panel->find_child(path);
    engine::Text* text =
        at != nullptr ? at->get_component_in_children<engine::Text>(true) : nullptr;
    return text != nullptr ? text->text : "<missing>";
}

// Returns the numbers of the placed layouts, taken from top-level objects whose name begins with
// "Layout": "Layout5" gives 5. The templates the copies are made from do not show up here. A name
// with that beginning but no number after it would make std::stoi throw.
std::vector<int> MissionScene::placed_layouts() {
    std::vector<int> found;
    engine::Engine::current().for_each_object(true, [&](engine::SceneObject& object) {
        if (object.name().rfind("Layout", 0) == 0 && object.parent() == nullptr) {
            found.push_back(std::stoi(object.name().substr(6)));
        }
        return true;
    });
    return found;
}

void MissionTest::SetUp() {
    // The base set-up goes first, since the steps after it rely on the engine and its host.
    FreshEngineTest::SetUp();
    host().set_data_path(data_dir_.path());
    services::install_loss_feedback();  // as every run that loads the game's scenes does
}

MissionScene MissionTest::build(const SceneShape& shape,
                                const std::function<void(GameController&)>& adjust) {
    engine::Engine& world = engine();
    MissionScene scene;
    // Stays open until the function returns, so it spans all the wiring below as well as the hook.
    engine::Engine::ConstructionBatch batch(world);

    engine::SceneObject& sfx = world.create_object("SFXController");
    sfx.transform().set_position({3.0f, 0.0f, 4.0f});
    engine::SceneObject& countdown = child(sfx, "CountDown", false);
    engine::SceneObject& music = child(sfx, "Music");
    scene.countdown = countdown;
    scene.music = music;

    engine::SceneObject& canvas = world.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    engine::SceneObject& health = child(canvas, "Health", false);
    auto& health_slider = health.add_component<engine::Slider>();
    health_slider.max_value = 100.0f;

    engine::SceneObject& players_root = world.create_object("Players");
    for (int i = 0; i < shape.players; ++i) {
        engine::SceneObject& body = child(players_root, "Player" + std::to_string(i));
        scene.players.emplace_back(body);
        scene.controls.emplace_back(
            child(canvas, "Controls" + std::to_string(i)).add_component<engine::CanvasGroup>());
        // The first player alone gets the kit player and the weapons; the others are bare bodies
        // with controls. With no players, kit_player and weapons stay unset.
        if (i == 0) {
            auto& kit = body.add_component<GamePlayer>();
            kit.health_slider = health_slider;
            scene.kit_player = kit;
            auto& list = body.add_component<kits::WeaponList>();
            for (int w = 0; w < shape.weapons; ++w) {
                engine::SceneObject& gun = child(body, "Weapon" + std::to_string(w));
                gun.add_component<kits::WeaponBehavior>();
                list.weapons.emplace_back(gun);
            }
            scene.weapons = list;
        }
    }

    engine::SceneObject& levels_root = world.create_object("Levels");
    engine::SceneObject& controller_object = world.create_object("GameController");
    controller_object.set_tag("GameController");
    auto& controller = controller_object.add_component<GameController>();
    scene.controller = controller;
    controller.PlayableLevels = shape.levels;
    controller.NextScene = frontend::Scenes::GamePlay;
    controller.PreviousScene = frontend::Scenes::MainMenu;
    for (int i = 0; i < shape.players; ++i) {
        // Body and controls are paired by index, which holds because the loop above adds one of
        // each per player.
        controller.Players.push_back({scene.players[static_cast<std::size_t>(i)],
                                      scene.controls[static_cast<std::size_t>(i)]});
    }
    for (int k = 0; k < shape.levels; ++k) {
        const std::string n = std::to_string(k + 1);
        // Level contents start inactive, so a test can tell which level was switched on. Names
        // count from 1 while the list counts from 0: Levels[2] holds "Level3", whose spawn point
        // is at x = 30.
        engine::SceneObject& content = child(levels_root, "Level" + n, false);
        engine::SceneObject& spawn = world.create_object("Spawn" + n);
        spawn.transform().set_position({static_cast<float>(k + 1) * 10.0f, 0.0f, 0.0f});
        scene.level_objects.emplace_back(content);
        scene.primary_spawns.emplace_back(spawn);
        Level_Data level;
        level.LevelObject = content;
        level.PrimaryPlayer = {0, spawn};
        for (int j = 0; j < shape.steps; ++j) {
            engine::SceneObject& marker = child(content, "Finish" + std::to_string(j + 1));
            level.Objectives.push_back({marker, "Step " + std::to_string(j + 1)});
        }
        level.isTimeBased = shape.timed;
        level.Minutes = shape.minutes;
        level.Seconds = shape.seconds;
        // The level is moved into the list and must not be read after this.
        controller.Levels.push_back(std::move(level));
    }

    Game_Dialogues& ui = controller.Game_Elements;
    ui.LevelComplete = result_panel(canvas, "LevelComplete", "HeadShootBg");
    ui.FinalComplete = result_panel(canvas, "FinalComplete", "HeadShootBg");
    ui.LevelFailed = result_panel(canvas, "LevelFailed", "HeadshootBg");
    // The reason starts hidden, unlike the result panels above, which are created active.
    engine::SceneObject& reason = child(canvas, "Reason", false);
    ui.ReasonObject = reason;
    ui.GameOverLogo = child(reason, "Logo").add_component<engine::Image>();
    ui.GameOverText = text_at(reason, "Why");
    ui.GameExit = child(canvas, "GameExit");
    ui.PauseMenu = child(canvas, "PauseMenu");
    ui.HelpScreen = child(canvas, "HelpScreen");
    ui.LoadingScreen = child(canvas, "LoadingScreen");
    ui.FillBar = child(canvas, "FillBar").add_component<engine::Slider>();
    engine::SceneObject& timer = child(canvas, "Timer");
    ui.Timer = timer;
    ui.Timer_txt = text_at(timer, "Clock");
    ui.InstructionText = text_at(canvas, "Instruction");
    ui.autoshot = child(canvas, "autoshot", false);
    ui.notautoshot = child(canvas, "notautoshot");
    controller.SFX_Elements.BGMusicLoops.emplace_back(music);
    controller.SFX_Elements.CountDown = countdown;
    controller.SFX_Elements.LevelCompleteSFX = {"win"};
    controller.SFX_Elements.LevelFailedSFX = {"lose"};

    if (shape.with_manager) {
        engine::SceneObject& manager_object = world.create_object("GamePlayManager");
        auto& manager = manager_object.add_component<GamePlayManager>();
        scene.manager = manager;
        manager.weapon = scene.weapons;
        // A plain pointer, unlike the references beside it, so it is usable just as long as the
        // player object lives.
        manager.player = scene.kit_player.get();
        manager.RemainingCoins = text_at(canvas, "Coins");
        engine::SceneObject& spot = world.create_object("PlacementPoint");
        spot.transform().set_position({0.0f, 0.0f, 50.0f});
        scene.layout_spot = spot;
        // Two environments, of which position 0 stays empty and position 1 gets the layouts and
        // the placement point. The tests' levels all draw on position 1.
        manager.arrayOfEnviornment.resize(2);
        for (int k = 0; k < shape.levels; ++k) {
            // Layouts are templates numbered from 0, so level 6 belongs to "Layout5". Being
            // templates, they are not counted as placed until a copy is made.
            engine::SceneObject& layout = world.create_template("Layout" + std::to_string(k));
            manager.arrayOfEnviornment[1].arrayOfSpawnLevels.emplace_back(layout);
        }
        manager.arrayOfEnviornment[1].spawnPostion = spot;
    }

    // Runs last, so the hook sees a fully wired scene and can still change it before the first
    // frame. The check is needed because calling an empty std::function throws.
    if (adjust) {
        adjust(controller);
    }
    return scene;
}

// The level is set before anything is built, as the first frame already reads it. The scene that
// comes back has run exactly one frame.
MissionScene MissionTest::start(std::int32_t level, const SceneShape& shape,
                                const std::function<void(GameController&)>& adjust) {
    core::GameManager::Instance().CurrentLevel = level;
    MissionScene scene = build(shape, adjust);
    engine().step();
    return scene;
}

void MissionTest::run_game_seconds(double seconds) {
    // The small allowance keeps rounding in the summed frame times from costing an extra frame.
    const double until = engine::Time::now() + seconds - 1e-6;
    // The loop waits on the game clock, which stands still at scale 0; the guard ends it after a
    // million steps instead of letting the test hang.
    for (int guard = 0; engine::Time::now() < until && guard < 1'000'000; ++guard) {
        engine().step();
    }
}

// The whole line must match, including its "[info]" or "[warning]" prefix; lines_with() is the one
// to use for a fragment.
long MissionTest::count_line(const std::string& line) const {
    const auto lines = log_lines();
    return std::count(lines.begin(), lines.end(), line);
}

// Returns the matching lines in log order, so a test can count them or just check that there are
// some.
std::vector<std::string> MissionTest::lines_with(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : log_lines()) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace sortie::mission::testing
