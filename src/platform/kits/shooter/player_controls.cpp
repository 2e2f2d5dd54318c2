/*
 * Carries out walking, aiming and trigger commands by changing the player and the components on
 * its object, and keeps no state of its own. Walking ends in the player's move_input, aiming in
 * MouseLook's horizontal angle, and trigger calls in the WeaponList. Map directions are turned by
 * the look's current angle, so a face() call made before walk_on_ground() changes how that
 * direction is converted.
 */
#include "platform/kits/shooter/player_controls.hpp"

#include <cmath>
#include <numbers>
#include <optional>

#include "platform/engine/scene_object.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::kits {
namespace {

/// Nearer than this a point gives no direction worth turning to.
constexpr float kLeastAimDistance = 0.01f;

}  // namespace

void PlayerControls::walk_on_ground(ShooterPlayer& player, engine::Vec2 direction) {
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // Only long directions are scaled: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) keeps its
    // slower pace. Zero never reaches the division.
    if (length > 1.0f) {
        direction = {direction.x / length, direction.y / length};
    }
    const auto* look = player.object().get_component<MouseLook>();
    // The kit walks on the player's own axes; turn the map's direction into them.
    const float yaw =
        (look != nullptr ? look->horizontal_angle : 0.0f) * std::numbers::pi_v<float> / 180.0f;
    const float forward_x = std::sin(yaw);
    const float forward_z = std::cos(yaw);
    // At a yaw of 90 degrees the player faces east, so the map's (1, 0) becomes (0, 1), straight
    // forward.
    walk(player, {direction.x * forward_z - direction.y * forward_x,
                  direction.x * forward_x + direction.y * forward_z});
}

void PlayerControls::walk(ShooterPlayer& player, engine::Vec2 own_axes) {
    // Clearing the input, not just ignoring the new one, keeps a walk begun before death from
    // lingering.
    if (player.dead()) {
        player.move_input = {};
        return;
    }
    player.move_input = own_axes;
}

bool PlayerControls::face(ShooterPlayer& player, engine::Vec3 point, float error_degrees,
                          bool turn_now) {
    auto* look = player.object().get_component<MouseLook>();
    if (look == nullptr) {
        return false;
    }
    const std::optional<float> yaw =
        engine::yaw_toward(player.transform().position(), point, kLeastAimDistance);
    if (!yaw) {
        return false;
    }
    look->horizontal_angle = *yaw + error_degrees;
    // WeaponBehavior::Fire aims by the holder's transform, not by the look angle, so a shot in
    // this frame needs the body turned too.
    if (turn_now) {
        player.transform().set_rotation(
            engine::Quat::from_euler({0.0f, look->horizontal_angle, 0.0f}));
    }
    return true;
}

bool PlayerControls::pull_trigger(ShooterPlayer& player) {
    auto* weapons = player.object().get_component<WeaponList>();
    if (weapons == nullptr) {
        return false;
    }
    weapons->PullTrigger();
    // True means the pull was accepted, not that a shot left: a weapon still between shots also
    // gives true.
    return weapons->trigger_held;
}

void PlayerControls::release_trigger(ShooterPlayer& player) {
    if (auto* weapons = player.object().get_component<WeaponList>()) {
        weapons->ReleaseTrigger();
    }
}

bool PlayerControls::trigger_held(const ShooterPlayer& player) {
    const auto* weapons = player.object().get_component<WeaponList>();
    return weapons != nullptr && weapons->trigger_held;
}

}  // namespace sortie::kits
