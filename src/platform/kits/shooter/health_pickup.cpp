/*
 * Heals the player once on contact and then destroys its own object. The player's Ref is kept
 * between frames, and the scene is searched again only when that Ref is empty.
 */
#include "platform/kits/shooter/health_pickup.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/hit_targets.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {

void HealthPickup::describe(engine::Fields& fields) {
    fields("amount", amount);
    fields("radius", radius);
}

void HealthPickup::on_update() {
    ShooterPlayer* player = player_.get();
    if (player == nullptr) {
        // Looked for once a second while there is none, not every frame.
        if (engine::Time::now() < next_player_search_) {
            return;
        }
        // The next search time is set before the search, so a failed one also waits a full second.
        next_player_search_ = engine::Time::now() + 1.0;
        player_ = object().engine().find_object_of_type<ShooterPlayer>();
        player = player_.get();
        if (player == nullptr) {
            return;
        }
    }
    // At exactly full health the pack stays, so it is never spent for no gain.
    if (player->dead() || player->hit_points >= player->max_hit_points ||
        flat_distance(player->transform().position(), transform().position()) > radius) {
        return;
    }
    player->Heal(amount);
    object().engine().destroy(object());
}

}  // namespace sortie::kits
