// The pause a player sees when a level loads in the window: the gameplay scene of level 20 built
// again (as Retry and Next do), and the frames until it runs, presented to a real X11 window (the
// X server named by $DISPLAY; scripts/bench.sh starts Xvfb when there is none) or offscreen. An
// iteration's time is the longest of those frames. The first load of the process, which also
// reads and parses the scene file, is reported on its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "client/client.hpp"
#include "core/game_manager.hpp"
#include "frontend/scenes.hpp"
#include "game/content_dir.hpp"
#include "game/game_components.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/host/engine_host.hpp"
#include "temp_dir.hpp"

namespace {

using sortie::client::Client;
namespace engine = sortie::engine;

enum class Presentation { offscreen, x11_window };

/// The frames after a load has been asked for: enough for the switch and the new scene's first
/// frames, where every component starts.
constexpr int kFramesAfterLoad = 3;

/// The longest of the frames that follow, in seconds.
double longest_frame(Client& window) {
    double longest = 0.0;
    for (int frame = 0; frame < kFramesAfterLoad; ++frame) {
        const auto begin = std::chrono::steady_clock::now();
        window.frame();
        longest = std::max(
            longest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    return longest;
}

void BM_WindowLevelLoadingPause(benchmark::State& state, Presentation presentation) {
    if (presentation == Presentation::x11_window && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display ($DISPLAY); scripts/bench.sh starts Xvfb");
        return;
    }
    // The swap is not held to the display's refresh: the figure is the frame's work and its
    // presentation, not the wait for the next refresh (SDL reads its hints from the environment).
    setenv("SDL_RENDER_VSYNC", "0", 1);
    const sortie::testing::TempDir dir;
    engine::Engine& game = engine::Engine::reset();
    engine::EngineHost(game).logger().enable_memory(false);
    engine::EngineHost(game).logger().enable_standard_error(false);
    engine::EngineHost(game).set_data_path(dir.path());
    engine::EngineHost(game).scenes().set_source(std::make_shared<engine::SceneFileSource>(
        sortie::game::default_scene_dir(), sortie::game::game_component_registry()));
    sortie::frontend::InitializeGame();
    sortie::core::GameManager::Instance().CurrentLevel = 20;

    sortie::client::ClientOptions options;
    options.offscreen = presentation == Presentation::offscreen;
    options.sound = false;
    options.first_scene = "GamePlay";
    Client window(game, std::move(options));
    const double first_load = longest_frame(window);
    if (game.active_scene_name() != "GamePlay") {
        state.SkipWithError("the gameplay scene did not load");
        return;
    }
    for (auto _ : state) {
        game.load_scene("GamePlay");
        state.SetIterationTime(longest_frame(window));
    }
    state.counters["first_load_ms"] = first_load * 1e3;
    state.counters["objects"] = static_cast<double>(game.object_count());
    engine::Engine::reset();
}
BENCHMARK_CAPTURE(BM_WindowLevelLoadingPause, x11_window, Presentation::x11_window)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowLevelLoadingPause, offscreen, Presentation::offscreen)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
