#pragma once

#include <vector>

#include "platform/engine/ref.hpp"

namespace sortie::kits {

class ShooterBodyPart;
class ShooterEnemy;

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
