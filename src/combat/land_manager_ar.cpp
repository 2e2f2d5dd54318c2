/*
 * Chooses at scene start between a landing intro and immediate play, using a number kept in the
 * preferences. Both paths end in StartGame, which shows the play objects, turns the landing camera
 * off and sets the view distance; the intro path reaches it later, through a timer. A scene event
 * can call StartGame too, and a repeat sets the same states again.
 */
#include "combat/land_manager_ar.hpp"

#include <string>

#include "core/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/screen_pain.hpp"

namespace sortie::combat {

void LandManagerAR::describe(engine::Fields& fields) {
    fields("showItemms", showItemms);
    fields("LandCamera", LandCamera);
    fields("TimeToLand", TimeToLand);
    fields.handler("StartGame", [this] { StartGame(); });
}

void LandManagerAR::on_start() {
    engine::Preferences& store = engine::preferences();
    const std::int32_t shown = store.get_int(core::kCurrentlevelsss, core::kCurrentlevelsssDefault);
    engine::Log::info(std::to_string(shown));
    const auto* player = object().engine().find_object_of_type<kits::ShooterPlayer>();
    engine::Image* overlay = player != nullptr ? player->fade_overlay.get() : nullptr;
    if (overlay == nullptr) {
        gaps_.report("no ShooterPlayer with a fade_overlay in the scene");
    }
    if (shown <= 0) {
        if (overlay != nullptr) {
            overlay->set_enabled(false);
        }
        engine::Log::info("slow");
        schedule("StartGame", TimeToLand, [this] { StartGame(); });
        // Written as the intro begins, not when it ends, so leaving halfway still counts as shown.
        // Any value above 0 would pass the test the same way.
        store.set_int(core::kCurrentlevelsss, kIntroShown);
    } else {
        if (overlay != nullptr) {
            overlay->set_enabled(true);
        }
        StartGame();
        engine::Log::info("fasst");
    }
}

void LandManagerAR::StartGame() {
    for (const engine::ObjectRef& item : showItemms) {
        if (engine::SceneObject* shown = item.get()) {
            shown->set_active(true);
        }
    }
    if (engine::SceneObject* camera = LandCamera.get()) {
        camera->set_active(false);
    }
    auto* pain = object().engine().find_object_of_type<kits::ScreenPain>(true);
    auto* view = pain != nullptr ? pain->object().get_component<kits::PlayerCamera>() : nullptr;
    // The items and the camera are already switched by now, so a missing view leaves only the clip
    // distance unset.
    if (view == nullptr) {
        gaps_.report("no PlayerCamera beside a ScreenPain in the scene");
        return;
    }
    view->far_clip_distance = kPlayFarClip;
}

}  // namespace sortie::combat
