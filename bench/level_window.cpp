/*
 * Builds a fresh engine set to level 20 and puts a client window over it. Engine::reset replaces
 * the one engine the benchmarks share, so the window is opened after the reset that makes its
 * engine and closed before the one that drops it.
 */
#include "level_window.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

#include "core/game_manager.hpp"
#include "frontend/scenes.hpp"
#include "game/content_dir.hpp"
#include "game/game_components.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::bench {
namespace {

engine::Engine& fresh_game_at_level_20(const std::filesystem::path& data_dir) {
    // SDL reads its hints from the environment.
    setenv("SDL_RENDER_VSYNC", "0", 1);
    engine::Engine& game = engine::Engine::reset();
    engine::EngineHost host(game);
    host.logger().enable_memory(false);
    host.logger().enable_standard_error(false);
    host.set_data_path(data_dir);
    host.scenes().set_source(std::make_shared<engine::SceneFileSource>(
        game::default_scene_dir(), game::game_component_registry()));
    frontend::InitializeGame();
    core::GameManager::Instance().CurrentLevel = 20;
    return game;
}

}  // namespace

bool can_present(benchmark::State& state, Presentation presentation) {
    if (presentation == Presentation::x11_window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display ($DISPLAY); scripts/bench.sh starts Xvfb");
        return false;
    }
    return true;
}

// Relies on the members' declaration order: dir_ exists before the initializer of game_ asks for
// its path, and window_ is filled last, once the engine is ready.
LevelWindow::LevelWindow(Presentation presentation) : game_(fresh_game_at_level_20(dir_.path())) {
    client::ClientOptions options;
    options.offscreen = presentation == Presentation::offscreen;
    options.sound = false;  // no sound device on a benchmark machine; the mixer still runs
    options.first_scene = "GamePlay";
    window_.emplace(game_, std::move(options));
}

// The window was built on the engine, so it goes first. dir_ is destroyed after this body, when
// the engine that used it has been reset.
LevelWindow::~LevelWindow() {
    window_.reset();
    engine::Engine::reset();
}

}  // namespace sortie::bench
