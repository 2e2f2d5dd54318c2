// Frames of level 20 in the window with every effect of the fight on screen (automatic fire at the
// nearest enemy: flash, tracer, sparks, headshots, rising coins; the player held at a quarter of
// its health: the pain rim and the low-health warning; bullet time whenever it has run out; the
// finish pointer): the real scenes, the sprites, the HUD and the sound cues, one frame per
// iteration, presented two ways: to a real X11 window (the X server named by $DISPLAY;
// scripts/bench.sh starts Xvfb when there is none) and offscreen (SDL's dummy video driver with the
// software renderer, which presents nothing). The 99th percentile of the frames' wall time is
// reported beside the mean, since a player feels the slow frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "client/client.hpp"
#include "client/world_view.hpp"
#include "level_window.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/player.hpp"

namespace {

using sortie::bench::can_present;
using sortie::bench::LevelWindow;
using sortie::bench::Presentation;
using sortie::client::Client;
using sortie::client::ScriptEvent;
namespace engine = sortie::engine;

/// Presses the briefing's Start once the briefing has stopped the clock, as a player would.
void start_when_briefed(engine::Engine& game, Client& window) {
    if (game.clock().scale != 0.0f) {
        return;
    }
    const engine::SceneObject* start = game.find("Canvas/Briefing/Start");
    if (start == nullptr) {
        return;
    }
    const engine::Rect area = start->get_component<engine::RectTransform>()->canvas_rect();
    ScriptEvent click;
    click.kind = ScriptEvent::Kind::click;
    click.point = {area.x + area.width / 2.0f, area.y + area.height / 2.0f};
    window.give(click);
}

void BM_WindowFrameLevel20(benchmark::State& state, Presentation presentation) {
    if (!can_present(state, presentation)) {
        return;
    }
    LevelWindow level(presentation);
    engine::Engine& game = level.game();
    Client& window = level.window();
    // Into the fight: the level start, the briefing, the first waves on their way.
    for (int frame = 0; frame < 600 && game.active_scene_name() != "GamePlay"; ++frame) {
        window.frame();
    }
    for (int frame = 0; frame < 3600 && game.find("Canvas/Briefing") != nullptr; ++frame) {
        start_when_briefed(game, window);
        window.frame();
    }
    ScriptEvent automatic;
    automatic.kind = ScriptEvent::Kind::key_tap;
    automatic.key = "F";
    window.give(automatic);
    window.frame();
    ScriptEvent fire;
    fire.kind = ScriptEvent::Kind::key_down;
    fire.key = "Space";
    window.give(fire);
    ScriptEvent aim;
    aim.kind = ScriptEvent::Kind::aim;

    std::vector<double> frame_ms;
    for (auto _ : state) {
        // The benchmark measures drawing a busy level, not how long the player survives it.
        if (auto* player = sortie::client::WorldView::player(game)) {
            player->hit_points = 0.25f * player->max_hit_points;
            if (!player->in_slow_motion()) {
                player->StartSlowMotion(1.5f);
            }
        }
        window.give(aim);
        const auto begin = std::chrono::steady_clock::now();
        window.frame();
        frame_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::sort(frame_ms.begin(), frame_ms.end());
    if (!frame_ms.empty()) {
        const auto at = [&](double share) {
            return frame_ms[std::min(frame_ms.size() - 1,
                                     static_cast<std::size_t>(share * frame_ms.size()))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = frame_ms.back();
    }
    state.counters["objects"] = static_cast<double>(game.object_count());
}
BENCHMARK_CAPTURE(BM_WindowFrameLevel20, x11_window, Presentation::x11_window)
    ->Iterations(1800)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrameLevel20, offscreen, Presentation::offscreen)
    ->Iterations(1800)
    ->Unit(benchmark::kMillisecond);

}  // namespace
