#pragma once

#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

/// One hit as the kit's weapons, projectiles, explosions, mines and damage zones deliver it.
struct Hit {
    float damage = 0.0f;
    engine::Vec3 direction;
    engine::Vec3 attacker_position;
    engine::ObjectRef attacker;
    bool from_player = false;
    bool is_explosion = false;
    /// A blow struck by hand; from behind it is the sneak attack.
    bool is_melee = false;
};

/// Where an aimed shot ended: how far it flew and what it struck (a body part's object, or the
/// enemy's own for a bare body), nothing when it hit nothing.
struct RayEnd {
    float distance = 0.0f;
    engine::ObjectRef struck;
};

/// An aimed shot along a ray on the ground plane: hits the first body part (or bare enemy body)
/// whose hit circle the ray enters within `range`; heights play no part. A head placed a little
/// ahead of the torso is what a shot from the front meets first. Returns true when something was
/// hit. `end`, when given, learns where the shot ended (at `range` for a miss).
bool fire_ray(engine::Vec3 origin, engine::Vec3 direction, float range, const Hit& hit,
              RayEnd* end = nullptr);

/// A blast on the ground plane: every enemy with a body part (or bare body) within `radius` of
/// `center` takes one hit,
/// through its part nearest the blast, flagged as an explosion. A player standing in it is hurt
/// too when `hurts_player`. Returns how many enemies were hit.
int explode(engine::Vec3 center, float radius, const Hit& hit, bool hurts_player = false);

}  // namespace sortie::kits
