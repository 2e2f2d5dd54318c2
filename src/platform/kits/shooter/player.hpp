#pragma once

#include <optional>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::kits {

/// The shooter kit's player: hit points, the health slider, death, the level-start fade, bullet
/// time, walking and the restart command. The game adds its own reports through the protected
/// hooks; each runs before the kit's own handling of the same moment.
class ShooterPlayer : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ShooterPlayer";

    float hit_points = 100.0f;
    float max_hit_points = 100.0f;
    engine::Ref<engine::Slider> health_slider;
    /// Optional: the bar's label, "Health 120 / 150".
    engine::Ref<engine::Text> health_label;
    /// The full-screen image the level start fades out.
    engine::Ref<engine::Image> fade_overlay;
    /// Real seconds the fade takes.
    float fade_seconds = 1.0f;
    /// Time scale while bullet time lasts, as a share of the scale it interrupts.
    float slow_motion_scale = 0.3f;
    /// Ground-plane metres per second of game time.
    float walk_speed = 4.0f;
    /// Walking input on the player's own axes: x to the right, y forward; each within -1..1.
    engine::Vec2 move_input;

    /// Hurts the player; the hit that takes the hit points to 0 or less kills it. `from` is where
    /// the blow came from, when the source has a place.
    void ApplyDamage(float damage, std::optional<engine::Vec3> from = std::nullopt);
    /// Heals up to the maximum. A dead player stays dead.
    void Heal(float amount);
    [[nodiscard]] bool dead() const { return dead_; }
    /// Where the last blow with a place came from, and when (game seconds); none before one.
    [[nodiscard]] std::optional<engine::Vec3> last_hurt_from() const { return last_hurt_from_; }
    [[nodiscard]] double last_hurt_time() const { return last_hurt_time_; }
    /// Bullet time for `seconds` of real time, run as a sequence on the player. The scale it
    /// interrupted comes back afterwards, unless something else has changed it meanwhile (a pause).
    void StartSlowMotion(float seconds);
    [[nodiscard]] bool in_slow_motion() const { return slow_motion_active_; }
    /// Plays the current scene again from its start.
    void Restart();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;
    void on_disable() override;

    /// Each frame, after the health slider shows the hit points.
    virtual void report_frame() {}
    /// Once, when the player dies, before the kit's own death handling.
    virtual void report_death() {}
    /// When the restart command runs, before the scene is loaded again.
    virtual void report_restart() {}

  private:
    engine::Sequence fade_in();
    engine::Sequence slow_motion(float seconds);

    bool dead_ = false;
    std::optional<engine::Vec3> last_hurt_from_;
    double last_hurt_time_ = -1.0;
    bool slow_motion_active_ = false;
    float interrupted_scale_ = 1.0f;
    float slowed_scale_ = 1.0f;

    void end_slow_motion();
};

}  // namespace sortie::kits
