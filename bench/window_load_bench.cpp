// The pause a player sees when a level loads in the window: the gameplay scene built again for
// levels 19 and 20 in turn (as Next goes on, so that each load shows another ground), and the
// frames until it runs, presented to a real X11 window (the X server named by $DISPLAY;
// scripts/bench.sh starts Xvfb when there is none) or offscreen. An iteration's time is the longest
// of those frames. The first load of the process, which also reads and parses the scene file, is
// reported on its own, and so is how often a load draws the ground's picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "client/client.hpp"
#include "core/game_manager.hpp"
#include "level_window.hpp"

namespace {

using sortie::bench::can_present;
using sortie::bench::LevelWindow;
using sortie::bench::Presentation;
using sortie::client::Client;
namespace engine = sortie::engine;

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
    if (!can_present(state, presentation)) {
        return;
    }
    LevelWindow level(presentation);
    engine::Engine& game = level.game();
    Client& window = level.window();
    const double first_load = longest_frame(window);
    if (game.active_scene_name() != "GamePlay") {
        state.SkipWithError("the gameplay scene did not load");
        return;
    }
    const int redraws_before = window.ground_redraws();
    int shown = 20;
    for (auto _ : state) {
        shown = shown == 20 ? 19 : 20;
        sortie::core::GameManager::Instance().CurrentLevel = shown;
        game.load_scene("GamePlay");
        state.SetIterationTime(longest_frame(window));
    }
    state.counters["first_load_ms"] = first_load * 1e3;
    state.counters["ground_draws_per_load"] =
        static_cast<double>(window.ground_redraws() - redraws_before) /
        static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(game.object_count());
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
