/*
 * Carries a hit through to an enemy's death and drives how a living enemy hunts the player. A body
 * part hands its hit to ShooterEnemy, which wakes the AI on the same object, takes the damage and,
 * at zero, ends in die. Being hurt and seeing the player both lead to notice, and from then on
 * EnemyAI's on_update turns, walks and strikes through the player's own ApplyDamage. That update
 * learns of its own enemy's death through the reference on_start fills in. Membership in
 * HitTargets follows enabling, disabling and death.
 */
#include "platform/kits/shooter/enemy.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/hit_targets.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {
namespace {

// A blow from behind multiplies its damage by this.
constexpr float kSneakAttackFactor = 32.0f;
// An enemy without a player in the scene looks again this often, not every frame.
constexpr double kPlayerSearchInterval = 1.0;

engine::Vec3 flat(engine::Vec3 v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

void ShooterEnemy::ApplyDamage(const Hit& hit, engine::ObjectRef /*hit_body*/,
                               float /*hit_force*/) {
    // Hits after death stop here, so a kill is not reported twice.
    if (hit_points <= 0.0f) {
        return;
    }
    note_full_hit_points();
    // The alert goes out before the damage counts, so even a killing blow can wake the enemies
    // nearby.
    if (auto* ai = object().get_component<EnemyAI>()) {
        ai->OnHurt(hit);
    }
    if (hit_points - hit.damage <= 0.0f) {
        hit_points = 0.0f;
        report_kill(hit);
    } else {
        // From 100 hit points, a sneak attack of 2 takes 64 and leaves 36; one of 5 would take 160
        // and kills.
        hit_points -= sneak_attack(hit) ? kSneakAttackFactor * hit.damage : hit.damage;
        // A sneak attack can kill where the plain damage would not; that death is a kill like any
        // other and is reported once.
        if (hit_points <= 0.0f) {
            hit_points = 0.0f;
            report_kill(hit);
        }
    }
    last_hit_ = hit;
    last_hit_time_ = engine::Time::now();
    if (hit_points <= 0.0f) {
        die(hit);
    }
}

bool ShooterEnemy::sneak_attack(const Hit& hit) const {
    if (!hit.is_melee || !hit.from_player) {
        return false;
    }
    const engine::Vec3 to_attacker = flat(hit.attacker_position - transform().position());
    const engine::Vec3 facing = flat(transform().forward());
    // A negative dot product puts the attacker behind. Facing (0, 1) with the attacker at (0, -2)
    // gives -2; exactly sideways gives 0 and is no sneak attack.
    return facing.x * to_attacker.x + facing.z * to_attacker.z < 0.0f;
}

void ShooterEnemy::die(const Hit& hit) {
    if (dead_) {
        return;
    }
    dead_ = true;
    if (engine::AudioSource* sound = voice.get()) {
        sound->stop();
    }
    // The random value is drawn only for the player's kills, so other deaths do not advance the
    // random source here.
    if (hit.from_player && death_slow_motion_chance >= engine::Random::value()) {
        if (auto* player = object().engine().find_object_of_type<ShooterPlayer>()) {
            player->StartSlowMotion(death_slow_motion_time);
        }
    }
    HitTargets::leave(*this);
    // The replacement takes over the place and rotation before this object is destroyed, and the
    // return skips the timed removal.
    if (engine::SceneObject* body = dead_body.get()) {
        engine::Engine& world = object().engine();
        world.instantiate(*body, transform().position(), transform().rotation());
        world.destroy(object());
        return;
    }
    // A negative delay leaves the body lying for good.
    if (body_removal_delay >= 0.0f) {
        schedule("remove body", body_removal_delay,
                 [this] { object().engine().destroy(object()); });
    }
}

// Keeps the highest finite value seen while alive. It runs before each blow as well as on
// enabling, so hit points raised in between still count.
void ShooterEnemy::note_full_hit_points() {
    if (!dead_ && std::isfinite(hit_points)) {
        full_hit_points_ = std::max(full_hit_points_, hit_points);
    }
}

float ShooterEnemy::full_hit_points() const {
    return full_hit_points_ > 0.0f ? full_hit_points_ : std::max(hit_points, 0.0f);
}

void ShooterEnemy::describe(engine::Fields& fields) {
    fields("hit_points", hit_points);
    fields("body_radius", body_radius);
    fields("voice", voice);
    fields("death_slow_motion_chance", death_slow_motion_chance);
    fields("death_slow_motion_time", death_slow_motion_time);
    fields("dead_body", dead_body);
    fields("body_removal_delay", body_removal_delay);
}

void ShooterEnemy::on_enable() {
    note_full_hit_points();
    // A dead enemy that is enabled again does not become a target again.
    if (body_radius > 0.0f && !dead_) {
        HitTargets::join(*this);
    }
}

void ShooterEnemy::on_disable() {
    // This also runs for an enemy that never joined, such as one with a body radius of 0.
    HitTargets::leave(*this);
}

void ShooterEnemy::on_update() {
    report_frame();
}

void ShooterBodyPart::ReceiveHit(const Hit& hit) {
    if (ShooterEnemy* target = linked_enemy()) {
        target->ApplyDamage(hit, engine::ObjectRef(object()), hit_force);
    }
}

// The link names the AI, and the enemy is looked up on that AI's object. If either is gone the
// result is null and the hit is dropped.
ShooterEnemy* ShooterBodyPart::linked_enemy() const {
    EnemyAI* ai = enemy.get();
    return ai != nullptr ? ai->object().get_component<ShooterEnemy>() : nullptr;
}

void ShooterBodyPart::describe(engine::Fields& fields) {
    fields("enemy", enemy);
    fields("damage_multiplier", damage_multiplier);
    fields("hit_force", hit_force);
    fields("headshot_sound", headshot_sound);
    fields("slow_motion_kill_chance", slow_motion_kill_chance);
    fields("slow_motion_time", slow_motion_time);
    fields("radius", radius);
}

void ShooterBodyPart::on_enable() {
    headshot_done_ = false;
    HitTargets::join(*this);
}

void ShooterBodyPart::on_disable() {
    HitTargets::leave(*this);
}

void EnemyAI::OnHurt(const Hit& hit) {
    (void)hit;
    notice();
}

// Spreads the alert from caller to caller. With enemies at 0, 8 and 16 and a call radius of 10,
// the first wakes the second, which wakes the third. Each is marked before it is queued, so none
// is queued twice and the loop ends.
void EnemyAI::notice() {
    if (alerted_) {
        return;
    }
    alerted_ = true;
    std::vector<EnemyAI*> callers{this};
    std::vector<EnemyAI*> others;
    while (!callers.empty()) {
        const EnemyAI* caller = callers.back();
        callers.pop_back();
        if (!(caller->call_radius > 0.0f)) {
            continue;
        }
        // The scene is searched once at most per alert, and not at all if no caller has a radius.
        if (others.empty()) {
            others = object().engine().find_objects_of_type<EnemyAI>();
        }
        const engine::Vec3 from = caller->transform().position();
        for (EnemyAI* other : others) {
            const ShooterEnemy* body = other->object().get_component<ShooterEnemy>();
            if (other->alerted_ || !other->is_active_and_enabled() ||
                (body != nullptr && body->dead())) {
                continue;
            }
            if (flat(other->transform().position() - from).length() <= caller->call_radius) {
                other->alerted_ = true;
                callers.push_back(other);
            }
        }
    }
}

void EnemyAI::describe(engine::Fields& fields) {
    fields("move_speed", move_speed);
    fields("sight_range", sight_range);
    fields("call_radius", call_radius);
    fields("attack_range", attack_range);
    fields("attack_damage", attack_damage);
    fields("attack_interval", attack_interval);
}

ShooterPlayer* EnemyAI::player() {
    if (ShooterPlayer* found = player_.get()) {
        return found;
    }
    const double now = engine::Time::now();
    if (now < next_player_search_) {
        return nullptr;
    }
    // Set before the search, so a miss also waits out the interval.
    next_player_search_ = now + kPlayerSearchInterval;
    player_ = object().engine().find_object_of_type<ShooterPlayer>();
    return player_.get();
}

void EnemyAI::on_start() {
    self_ = object().get_component<ShooterEnemy>();
}

void EnemyAI::on_update() {
    if (const ShooterEnemy* self = self_.get(); self != nullptr && self->dead()) {
        return;
    }
    ShooterPlayer* target = player();
    if (target == nullptr || target->dead()) {
        return;
    }
    const float dt = engine::Time::delta();
    // The cooldown also runs down while the enemy walks or stands at its post, but not while there
    // is no living player.
    attack_cooldown_ = std::max(0.0f, attack_cooldown_ - dt);

    engine::Transform& me = transform();
    const engine::Vec3 to_player = flat(target->transform().position() - me.position());
    const float distance = to_player.length();
    if (!alerted_) {
        // An enemy that has not noticed the player stays at its post, so a level opens with time
        // to read its briefing; once seen, the player cannot shake it off by stepping back.
        if (distance > sight_range) {
            return;
        }
        notice();
    }
    if (const std::optional<float> yaw =
            engine::yaw_toward(me.position(), target->transform().position())) {
        // The bits are compared, so an unchanged yaw reuses the stored rotation instead of
        // converting it again.
        if (!heading_ || std::memcmp(&*heading_, &*yaw, sizeof(float)) != 0) {
            heading_ = *yaw;
            heading_rotation_ = engine::Quat::from_euler({0.0f, *yaw, 0.0f});
        }
        me.set_rotation(heading_rotation_);
    }
    // The walk stops exactly at attack range, give or take rounding; within this of it counts
    // as in reach, or the enemy would creep by hair's breadths and never strike.
    constexpr float kReachSlack = 0.01f;
    if (distance > attack_range + kReachSlack) {
        // The step is cut short to end at attack range: with range 2, speed 4 and a frame of 0.1,
        // an enemy at 2.1 moves 0.1, not 0.4. The direction is flat, so its height stays.
        const float step = std::min(move_speed * dt, distance - attack_range);
        me.set_position(me.position() + to_player * (step / distance));
        return;
    }
    if (attack_cooldown_ <= 0.0f) {
        target->ApplyDamage(attack_damage, me.position());
        attack_cooldown_ = attack_interval;
    }
}

}  // namespace sortie::kits
