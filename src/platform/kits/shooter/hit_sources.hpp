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
};

/// An aimed shot along a ray on the ground plane: hits the first body part within `range`.
/// Returns true when something was hit.
bool fire_ray(engine::Vec3 origin, engine::Vec3 direction, float range, const Hit& hit);

}  // namespace sortie::kits
