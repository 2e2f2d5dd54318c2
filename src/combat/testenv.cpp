/*
 * Hides the scene's player at start and brings it back at one of the listed positions when a level
 * handler fires. on_start stores the player in player_, and drop_player works from that reference,
 * so a handler that runs earlier, or in a scene without a player, still switches the panel and the
 * UI but has nothing to move.
 */
#include "combat/testenv.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/touch_input.hpp"

namespace sortie::combat {

void TESTENV::describe(engine::Fields& fields) {
    fields("spwanpostion", spwanpostion);
    fields("PSELECPANEL", PSELECPANEL);
    fields("fpsUI", fpsUI);
    fields.handler("level1", [this] { level1(); });
    fields.handler("level2", [this] { level2(); });
    fields.handler("level3", [this] { level3(); });
    fields.handler("level4", [this] { level4(); });
}

void TESTENV::on_start() {
    kits::TouchInput::set_pointer_visible(true);
    kits::TouchInput::set_cursor_locked(false);
    if (auto* player = object().engine().find_object_of_type<kits::ShooterPlayer>()) {
        player_ = engine::ObjectRef(player->object());
        player->object().set_active(false);
    } else {
        gaps_.report("no ShooterPlayer in the scene");
    }
    if (engine::SceneObject* ui = fpsUI.get()) {
        ui->set_active(false);
    }
}

void TESTENV::drop_player(std::size_t entry) {
    engine::SceneObject* player = player_.get();
    // The bounds check turns a short list into the same null as an unset entry. With three entries
    // level3 asks for entry 3, 3 < 3 fails and the gap is reported, while level4 still works
    // because it asks for entry 0.
    const engine::SceneObject* spot =
        entry < spwanpostion.size() ? spwanpostion[entry].get() : nullptr;
    if (spot == nullptr) {
        gaps_.report("spwanpostion entry " + std::to_string(entry),
                     "is missing; the player is not moved");
    } else if (player != nullptr) {
        // On the first drop the player is still inactive here, so it is already in place when
        // set_active(true) runs below.
        player->transform().set_position(spot->transform().position());
    }
    if (engine::SceneObject* panel = PSELECPANEL.get()) {
        panel->set_active(false);
    }
    if (player != nullptr) {
        player->set_active(true);
    }
    if (engine::SceneObject* ui = fpsUI.get()) {
        ui->set_active(true);
    }
}

}  // namespace sortie::combat
