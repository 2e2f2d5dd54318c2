#include "platform/kits/shooter/hit_sources.hpp"

namespace sortie::kits {

// First cut: nothing to hit until the enemy characters and their body parts arrive.
bool fire_ray(engine::Vec3 /*origin*/, engine::Vec3 /*direction*/, float /*range*/,
              const Hit& /*hit*/) {
    return false;
}

}  // namespace sortie::kits
