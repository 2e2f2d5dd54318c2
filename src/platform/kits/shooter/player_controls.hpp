#pragma once

#include "platform/engine/math.hpp"

namespace sortie::kits {

class ShooterPlayer;

/// What a player's hands do to the kit's player: walk, face a point, pull and let go of the
/// trigger. The window and the autoplay bot both play through it, so a press means the same
/// from either.
class PlayerControls {
  public:
    /// Walks along `direction` on the ground as the map shows it (x east, y north); a longer
    /// direction than 1 is cut to 1.
    static void walk_on_ground(ShooterPlayer& player, engine::Vec2 direction);
    /// Walks on the player's own axes: x to the right, y forward; each within -1..1.
    static void walk(ShooterPlayer& player, engine::Vec2 own_axes);
    /// Turns the look toward `point`, off by `error_degrees`. `turn_now` turns the body at once
    /// too, for a shot fired before the kit's own turn this frame. False when the point is too
    /// close to the player to have a direction.
    static bool face(ShooterPlayer& player, engine::Vec3 point, float error_degrees = 0.0f,
                     bool turn_now = false);
    /// One press of the trigger. False when the player cannot fire (dead, or no weapon list).
    static bool pull_trigger(ShooterPlayer& player);
    static void release_trigger(ShooterPlayer& player);
    [[nodiscard]] static bool trigger_held(const ShooterPlayer& player);
};

}  // namespace sortie::kits
