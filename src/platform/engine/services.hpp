#pragma once

// Class-wide access to the running engine, in the words game code uses: Time, SceneLoader, Log,
// Random, Screen, Application, AudioListener and the preference store.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/engine.hpp"
#include "platform/engine/game_log.hpp"

namespace sortie::engine {

/// Reading the time never builds an engine: before one runs, time stands still at zero.
struct Time {
    static float scale() { return Engine::current_clock().scale; }
    /// Negative or non-finite scales are refused with an error line.
    static void set_scale(float scale) { Engine::current().set_time_scale(scale); }
    /// Seconds of game time this frame (scaled).
    static float delta() { return Engine::current_clock().scaled_delta; }
    /// Seconds of real time this frame.
    static float real_delta() { return Engine::current_clock().real_delta; }
    static double now() { return Engine::current_clock().scaled_now; }
    static double real_now() { return Engine::current_clock().real_now; }
    static std::uint64_t frame() { return Engine::current_clock().frame; }
};

struct SceneLoader {
    static void load(std::string_view name) { Engine::current().load_scene(name); }
    static LoadOperation load_in_background(std::string_view name) {
        return Engine::current().load_scene_in_background(name);
    }
    static const std::string& active_scene() { return Engine::current().active_scene_name(); }
};

struct Random {
    /// Uniform integer in [0, n); 0 when n <= 0.
    static int range(int n) { return Engine::current().random().range(n); }
    /// Uniform float in [0, 1].
    static float value() { return Engine::current().random().value(); }
};

struct Screen {
    static int width() { return Engine::current().screen().width; }
    static int height() { return Engine::current().screen().height; }
    static float dots_per_inch() { return Engine::current().screen().dots_per_inch; }
    static int refresh_rate() { return Engine::current().screen().refresh_rate; }
    static int sleep_timeout() { return Engine::current().screen().sleep_timeout; }
    /// Seconds, ScreenFacts::kNeverSleep or kSystemSetting; anything else is refused.
    static void set_sleep_timeout(int timeout) { Engine::current().set_sleep_timeout(timeout); }
};

struct Application {
    static const std::string& identifier() { return Engine::current().application().identifier; }
    static int target_frame_rate() { return Engine::current().application().target_frame_rate; }
    /// Frames a second, or -1 for the platform's own; anything else is refused.
    static void set_target_frame_rate(int rate) { Engine::current().set_target_frame_rate(rate); }
    static const std::filesystem::path& data_path() {
        return Engine::current().application().data_path;
    }
    static void quit() { Engine::current().request_quit(); }
};

struct AudioListener {
    static bool paused() { return Engine::current().audio().paused(); }
    static void set_paused(bool paused) { Engine::current().set_audio_paused(paused); }
    static float volume() { return Engine::current().audio().volume(); }
    /// From 0 to 1; anything else is refused.
    static void set_volume(float volume) { Engine::current().set_audio_volume(volume); }
};

/// The persistent key-value store.
inline Preferences& preferences() {
    return Engine::current().preferences();
}

}  // namespace sortie::engine
