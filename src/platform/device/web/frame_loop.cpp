#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <iostream>
#include <utility>
#include <vector>

#include "platform/device/frame_loop.hpp"
#include "platform/device/web/frame_work.hpp"

namespace sortie::device {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<void()> finished;
    /// Milliseconds of work in each of the latest frames, oldest overwritten first.
    std::array<double, 4096> work_ms{};
    std::size_t frames = 0;
};

Loop& loop() {
    static Loop running;
    return running;
}

/// Tells the page the game stopped, with the reason when it failed.
EM_JS(void, report_stopped, (const char* failure), {
    if (Module["onGameStopped"]) {
        Module["onGameStopped"](failure ? UTF8ToString(failure) : "");
    }
});

void stop(const char* failure) {
    emscripten_cancel_main_loop();
    report_stopped(failure);
}

void one_frame() {
    try {
        const double started = emscripten_get_now();
        const bool more = loop().frame();
        loop().work_ms[loop().frames % loop().work_ms.size()] = emscripten_get_now() - started;
        ++loop().frames;
        if (more) {
            return;
        }
        loop().finished();
        stop(nullptr);
    } catch (const std::exception& error) {
        // Nothing above the animation frame could catch it; the page shows it instead.
        std::cerr << "sortie: " << error.what() << '\n';
        stop(error.what());
    }
}

}  // namespace

std::vector<double> recent_frame_work_ms() {
    const Loop& running = loop();
    const std::size_t kept = std::min(running.frames, running.work_ms.size());
    std::vector<double> ordered;
    ordered.reserve(kept);
    for (std::size_t i = running.frames - kept; i < running.frames; ++i) {
        ordered.push_back(running.work_ms[i % running.work_ms.size()]);
    }
    return ordered;
}

void run_frame_loop(std::function<bool()> frame, std::function<void()> /*pace*/,
                    std::function<void()> finished) {
    loop() = Loop{std::move(frame), std::move(finished)};
    // 0: the browser's own frame rate (requestAnimationFrame); true: never return to the caller.
    emscripten_set_main_loop(one_frame, 0, true);
}

}  // namespace sortie::device
