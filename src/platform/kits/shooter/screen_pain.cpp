/*
 * Detects a hurt by comparing the player's hit points with those of the previous update, so the
 * player need not report anything. A drop sets the intensity to 1, and later updates lower it in a
 * straight line.
 */
#include "platform/kits/shooter/screen_pain.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {

void PlayerCamera::describe(engine::Fields& fields) {
    fields("near_clip_distance", near_clip_distance);
    fields("far_clip_distance", far_clip_distance);
}

void ScreenPain::describe(engine::Fields& fields) {
    fields("fade_seconds", fade_seconds);
}

void ScreenPain::on_update() {
    // The search runs once, and its result stands whether or not it found a player.
    if (!searched_) {
        searched_ = true;
        player_ = object().get_component_in_parent<ShooterPlayer>();
        if (!player_) {
            player_ = object().engine().find_object_of_type<ShooterPlayer>();
        }
    }
    const ShooterPlayer* player = player_.get();
    if (player == nullptr) {
        return;
    }
    // The starting value of -1 makes the first update only record the hit points.
    if (last_hit_points_ >= 0.0f && player->hit_points < last_hit_points_) {
        intensity_ = 1.0f;
    } else if (fade_seconds > 0.0f) {
        intensity_ = std::max(0.0f, intensity_ - engine::Time::real_delta() / fade_seconds);
    } else {
        intensity_ = 0.0f;
    }
    last_hit_points_ = player->hit_points;
}

}  // namespace sortie::kits
