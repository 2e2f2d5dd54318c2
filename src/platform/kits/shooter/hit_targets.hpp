#pragma once

#include <cmath>
#include <vector>

#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

class ShooterBodyPart;
class ShooterEnemy;

/// Distance on the ground plane, where the kit's world lives: heights play no part in what a shot,
/// a blast or a pick-up reaches.
[[nodiscard]] inline float flat_distance(engine::Vec3 a, engine::Vec3 b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

/// Everything a hit source can hit right now: the enabled body parts, and the enemies that can be
/// hit on their bare body. Joining and leaving are O(1), so shots and blasts never walk the scene.
class HitTargets {
  public:
    static void join(ShooterBodyPart& part);
    static void leave(ShooterBodyPart& part);
    static void join(ShooterEnemy& enemy);
    static void leave(ShooterEnemy& enemy);

    [[nodiscard]] static const std::vector<engine::Ref<ShooterBodyPart>>& parts();
    [[nodiscard]] static const std::vector<engine::Ref<ShooterEnemy>>& bodies();

  private:
    template <class T>
    static void take_out(std::vector<engine::Ref<T>>& list, T& leaver);
};

}  // namespace sortie::kits
