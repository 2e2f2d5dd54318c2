// Linked into the browser test's copy of the page only (never the players'): lets the browser test
// read what the game shows, the way a person looking at the screen would, without reaching into the
// game's rules.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/ad_overlay.hpp"
#include "client/ui_layout.hpp"
#include "core/pref_keys.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/device/web/frame_work.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace {

EM_JS(void, publish_probe, (const char* json),
      { Module["sortieProbe"] = JSON.parse(UTF8ToString(json)); });

EM_JS(void, publish_frame_times, (const double* times, int count), {
    Module["sortieFrameTimes"] = Array.from(new Float64Array(wasmMemory.buffer, times, count));
});

}  // namespace

/// Module.sortieProbe becomes the scene, the buttons on screen (reference-canvas rectangles), the
/// shots fired, the enemies hit and the stored preferences the test looks at.
extern "C" EMSCRIPTEN_KEEPALIVE void sortie_page_probe() {
    using namespace sortie;
    engine::Engine& engine = engine::Engine::current();
    nlohmann::json probe;
    probe["scene"] = engine.active_scene_name();
    probe["time"] = engine.clock().real_now;
    nlohmann::json buttons = nlohmann::json::array();
    for (const client::UiItem& item : client::collect_ui(engine)) {
        if (item.button != nullptr) {
            buttons.push_back({{"path", item.object->path()},
                               {"x", item.rect.x},
                               {"y", item.rect.y},
                               {"width", item.rect.width},
                               {"height", item.rect.height},
                               {"pressable", item.button->can_press()}});
        }
    }
    probe["buttons"] = buttons;
    // A full-screen ad covers the game and takes every press until its close button is pressed.
    if (ads::Sdk::current().overlay()) {
        const engine::Rect close = client::AdOverlay::close_button();
        probe["ad_close"] = {
            {"x", close.x}, {"y", close.y}, {"width", close.width}, {"height", close.height}};
    }
    int shots = 0;
    for (const auto* weapon : engine.find_objects_of_type<kits::WeaponBehavior>(true)) {
        shots += weapon->shots_fired();
    }
    probe["shots"] = shots;
    int enemies = 0;
    int hit = 0;
    for (const auto* enemy : engine.find_objects_of_type<kits::ShooterEnemy>(true)) {
        ++enemies;
        if (enemy->dead() || enemy->last_hit_time() > 0.0) {
            ++hit;
        }
    }
    probe["enemies"] = enemies;
    probe["enemies_hit"] = hit;
    const engine::Preferences& prefs = engine.preferences();
    probe["prefs"] = {
        {"Muted", prefs.get_int(core::kMuted, core::kMutedDefault)},
        {"coins", prefs.get_int(core::kCoins, core::kCoinsDefault)},
        {"Currentlevel", prefs.get_int(core::kCurrentlevel, core::kCurrentlevelDefault)}};
    publish_probe(probe.dump().c_str());
}

/// Unlocks the levels up to `level`, as winning them would: the frame-time measurement starts
/// a late level without playing the ones before it.
extern "C" EMSCRIPTEN_KEEPALIVE void sortie_page_unlock_levels(int level) {
    using namespace sortie;
    engine::Engine::current().preferences().set_int(core::kCurrentlevel, level);
}

/// Module.sortieFrameTimes becomes the game's work in the latest frames (at most 4096), in
/// milliseconds, oldest first: what the page's measurements read.
extern "C" EMSCRIPTEN_KEEPALIVE void sortie_frame_times() {
    const std::vector<double> times = sortie::device::recent_frame_work_ms();
    publish_frame_times(times.data(), static_cast<int>(times.size()));
}
