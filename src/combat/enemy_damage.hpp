#pragma once

#include <string_view>

#include "core/designer_gaps.hpp"
#include "platform/engine/ref.hpp"
#include "platform/kits/shooter/enemy.hpp"

namespace sortie::combat {

/// An enemy's hit points with the game's rules on its kill: the reward, the counters, the
/// objective, the next wave, the markers.
class EnemyDamage : public kits::ShooterEnemy {
  public:
    static constexpr std::string_view kTypeName = "EnemyDamage";

    /// Coins paid for a kill.
    static constexpr int kKillReward = 50;
    /// Body levels below the root that a kill retags as no longer a target.
    static constexpr int kRetagDepth = 9;

    /// The hit points some enemy published last this frame; the enemy health bar shows them.
    static float hipointhalthbar;

    /// The kill reward marker.
    engine::ObjectRef fifty;

    void describe(engine::Fields& fields) override;

  protected:
    void report_frame() override;
    void report_kill(const kits::Hit& hit) override;

  private:
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::combat
