/*
 * Turns a hit on one part of an enemy into damage on that enemy, and pays a headshot reward when a
 * player's hit leaves it without hit points. ReceiveHit applies the damage first, because the
 * reward test reads the hit points that remain, and then hands over to reward_headshot for the
 * effects, the count and the coins.
 */
#include "combat/body_part.hpp"

#include "mission/game_play_manager.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::combat {
namespace {
constexpr float kHeadshotVolume = 0.6f;
}  // namespace

void BodyPart::ReceiveHit(const kits::Hit& hit) {
    kits::ShooterEnemy* enemy_damage = linked_enemy();
    if (enemy_damage == nullptr) {
        engine::Log::info("BodyPart on \"" + object().path() +
                          "\" was hit without a reference to its enemy");
        return;
    }
    kits::Hit passed = hit;
    // Other hits pass on their damage unmultiplied and cannot earn a headshot.
    if (!hit.from_player) {
        enemy_damage->ApplyDamage(passed, engine::ObjectRef(object()), hit_force);
        return;
    }
    // Only the copy is scaled: 20 damage with a multiplier of 3 reaches the enemy as 60.
    passed.damage = hit.damage * damage_multiplier;
    enemy_damage->ApplyDamage(passed, engine::ObjectRef(object()), hit_force);

    // The test is on the hit points after the hit: a part of an enemy that is already down still
    // pays its headshot once.
    if (!headshot_sound || headshot_done_ || enemy_damage->hit_points > 0.0f ||
        !(engine::Vec3::distance(transform().position(), hit.attacker_position) < kHeadshotRange) ||
        hit.is_explosion) {
        return;
    }
    reward_headshot(hit);
}

void BodyPart::reward_headshot(const kits::Hit& /*hit*/) {
    engine::AudioSource::play_clip_at_point(headshot_sound, transform().position(),
                                            kHeadshotVolume);
    if (slow_motion_kill_chance >= engine::Random::value()) {
        if (auto* player = object().engine().find_object_of_type<kits::ShooterPlayer>()) {
            player->StartSlowMotion(slow_motion_time);
        }
    }
    ++mission::GamePlayManager::HeadShoots;
    // Stops later hits on this same part from paying again.
    headshot_done_ = true;
    // The count above is static and goes up regardless; coins need a live manager.
    if (mission::GamePlayManager* manager = mission::GamePlayManager::instance.get()) {
        manager->Coins(manager->Coins() + kHeadshotReward);
    }
    if (engine::SceneObject* marker = hundred.get()) {
        marker->set_active(true);
    }
}

void BodyPart::describe(engine::Fields& fields) {
    kits::ShooterBodyPart::describe(fields);
    fields("hundred", hundred);
}

}  // namespace sortie::combat
