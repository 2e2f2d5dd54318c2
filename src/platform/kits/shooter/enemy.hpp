#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/engine/assets.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/kits/shooter/hit_sources.hpp"

namespace sortie::kits {

class EnemyAI;
class ShooterPlayer;

/// The kit's enemy character, on the enemy's root object: hit points, the reaction to being hurt,
/// the kill test and the death. The game hangs its own rules on the protected hooks.
class ShooterEnemy : public engine::Component {
  public:
    float hit_points = 100.0f;
    /// Above 0 the root object itself can be hit, as a sphere of this radius around it.
    float body_radius = 0.0f;
    /// Stopped when the enemy dies.
    engine::Ref<engine::AudioSource> voice;
    /// Chance that a player's kill starts the player's bullet time.
    float death_slow_motion_chance = 0.0f;
    float death_slow_motion_time = 0.9f;
    /// When set the dead enemy is replaced by a copy of this; otherwise it falls where it stood.
    engine::ObjectRef dead_body;
    /// Seconds of game time the fallen body stays; below 0 it stays for good.
    float body_removal_delay = -1.0f;

    /// The enemy hit: a dead enemy ignores it; otherwise the kit reacts, the kill test runs and, at
    /// 0 hit points, the enemy dies.
    void ApplyDamage(const Hit& hit, engine::ObjectRef hit_body = {}, float hit_force = 0.0f);
    [[nodiscard]] bool dead() const { return dead_; }
    /// The hit points the enemy came into the fight with (the most it has had while alive and
    /// enabled), for its health bar.
    [[nodiscard]] float full_hit_points() const;
    /// The last hit taken, as the kit keeps it for the fall of the body.
    [[nodiscard]] const Hit& last_hit() const { return last_hit_; }
    [[nodiscard]] double last_hit_time() const { return last_hit_time_; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_update() override;

    /// First thing each frame.
    virtual void report_frame() {}
    /// The hit that brings the hit points to 0 or less, once per enemy, after the hit points were
    /// set to 0 and before the death.
    virtual void report_kill(const Hit& /*hit*/) {}

  private:
    friend class HitTargets;

    void die(const Hit& hit);
    void note_full_hit_points();
    [[nodiscard]] bool sneak_attack(const Hit& hit) const;

    bool dead_ = false;
    float full_hit_points_ = 0.0f;
    Hit last_hit_;
    double last_hit_time_ = 0.0;
    std::size_t target_slot_ = std::numeric_limits<std::size_t>::max();
};

/// A hit collider of an enemy (head, torso, limbs): a sphere that receives hits and passes them on
/// to its enemy. The game decides what a hit on a part means by overriding ReceiveHit.
class ShooterBodyPart : public engine::Component {
  public:
    /// The enemy's behaviour, through which its ShooterEnemy is reached.
    engine::Ref<EnemyAI> enemy;
    float damage_multiplier = 1.0f;
    float hit_force = 2.75f;
    /// A part with a headshot sound is a head.
    engine::SoundClip headshot_sound;
    float slow_motion_kill_chance = 0.0f;
    float slow_motion_time = 0.9f;
    float radius = 0.3f;

    /// Delivered by the hit sources. The kit's own rule passes the hit on unchanged.
    virtual void ReceiveHit(const Hit& hit);

    /// The enemy behind the link, or nullptr when the link or its enemy is missing.
    [[nodiscard]] ShooterEnemy* linked_enemy() const;
    [[nodiscard]] bool headshot_done() const { return headshot_done_; }
    /// A part with a headshot sound is a head.
    [[nodiscard]] bool is_head() const { return static_cast<bool>(headshot_sound); }

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_disable() override;

    /// Cleared each time the part is enabled.
    bool headshot_done_ = false;

  private:
    friend class HitTargets;

    std::size_t target_slot_ = std::numeric_limits<std::size_t>::max();
};

/// The enemy's behaviour: holds its post until it notices the player, then walks toward the
/// player on the ground and hurts it in reach. It notices a player within `sight_range`, or one
/// that hurts it from anywhere, and calls the enemies within `call_radius` of it, who call theirs
/// in turn; once it has noticed, it hunts from any distance.
class EnemyAI : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EnemyAI";

    float move_speed = 3.0f;
    float sight_range = 60.0f;
    /// 0 or less: the enemy calls nobody.
    float call_radius = 0.0f;
    float attack_range = 2.0f;
    float attack_damage = 10.0f;
    /// Seconds of game time between two blows.
    float attack_interval = 1.0f;

    /// The kit's reaction to being hurt: the enemy turns on its attacker.
    void OnHurt(const Hit& hit);
    /// Whether the enemy has noticed the player and hunts it.
    [[nodiscard]] bool alerted() const { return alerted_; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    [[nodiscard]] ShooterPlayer* player();
    /// This enemy and everyone its call reaches start hunting.
    void notice();

    engine::Ref<ShooterEnemy> self_;
    engine::Ref<ShooterPlayer> player_;
    double next_player_search_ = 0.0;
    float attack_cooldown_ = 0.0f;
    bool alerted_ = false;
    // The last heading turned to, and its rotation: walking straight at the player, the heading
    // comes out the same frame after frame, and its sines need working out only once.
    std::optional<float> heading_;
    engine::Quat heading_rotation_;
};

}  // namespace sortie::kits
