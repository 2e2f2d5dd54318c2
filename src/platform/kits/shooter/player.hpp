#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::kits {

/// The shooter kit's player: hit points, the health slider and death. The game adds its own loss
/// reports through the two hooks, which run before the kit's own handling.
class ShooterPlayer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ShooterPlayer";

    float hit_points = 100.0f;
    float max_hit_points = 100.0f;
    engine::Ref<engine::Slider> health_slider;
    /// The full-screen image the level start fades out.
    engine::Ref<engine::Image> fade_overlay;

    /// Hurts the player; the hit that takes the hit points to 0 or less kills it.
    void ApplyDamage(float damage);
    /// Heals up to the maximum. A dead player stays dead.
    void Heal(float amount);
    [[nodiscard]] bool dead() const { return dead_; }
    /// Bullet time for `seconds` of real time, run as a sequence on the player.
    void StartSlowMotion(float seconds);

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;

    /// Each frame, after the health slider shows the hit points.
    virtual void report_frame() {}
    /// Once, when the player dies, before the kit's own death handling.
    virtual void report_death() {}

  private:
    bool dead_ = false;
};

}  // namespace sortie::kits
