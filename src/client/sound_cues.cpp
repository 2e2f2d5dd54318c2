/*
 * Finds the fight's sound cues by comparing this frame's player, gun and enemies with what was
 * remembered from the frame before. Each observe() call reads the new values, plays what the
 * differences mean, then stores them as the next baseline. Without an active player it forgets the
 * player and the enemies.
 */
#include "client/sound_cues.hpp"

#include <algorithm>

#include "client/audio_mixer.hpp"
#include "client/sprite_atlas.hpp"
#include "client/synth.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::client {
namespace {

constexpr float kLowHealthShare = 0.25f;

// The generation sits above the index, so an object that takes over a freed index under a new
// generation gets a key of its own.
std::uint64_t key_of(const engine::SceneObject& object) {
    const engine::ObjectId id = object.id();
    return (static_cast<std::uint64_t>(id.generation) << 32U) | id.index;
}

const kits::ShooterPlayer* active_player(const engine::Engine& engine) {
    for (const kits::ShooterPlayer* candidate :
         engine.find_objects_of_type<kits::ShooterPlayer>()) {
        if (candidate->is_active_and_enabled()) {
            return candidate;
        }
    }
    return nullptr;
}

}  // namespace

void SoundCues::observe(const engine::Engine& engine, AudioMixer& mixer) {
    ++frame_;
    const kits::ShooterPlayer* player = active_player(engine);
    if (player == nullptr) {
        player_ = 0;
        enemies_.clear();
        return;
    }
    const std::uint64_t who = key_of(player->object());
    if (who != player_) {
        // A new player (a new level, a retry) starts from what it has, in silence.
        player_ = who;
        player_health_ = player->hit_points;
        warned_ = false;
        shots_ = -1;
        weapon_ = {};
    }

    const auto* arms = player->object().get_component<kits::WeaponList>();
    const kits::WeaponBehavior* gun = arms != nullptr ? arms->current_weapon() : nullptr;
    const engine::ComponentId gun_key = gun != nullptr ? gun->id() : engine::ComponentId{};
    // Counts are compared only for the gun held last frame. After a switch the new gun's count
    // just becomes the baseline, and several shots within one frame make one sound.
    if (gun != nullptr && gun_key == weapon_ && gun->shots_fired() > shots_) {
        const std::string_view sprite =
            sprites_ != nullptr ? sprites_->weapon(arms->current_index()) : std::string_view{};
        mixer.play_effect(shot_sound_of(sprite.empty() ? "gun_pistol" : sprite), 0.8f);
    }
    weapon_ = gun_key;
    shots_ = gun != nullptr ? gun->shots_fired() : -1;

    const float health = player->hit_points;
    if (health < player_health_ && !player->dead()) {
        mixer.play_effect("pain", 0.7f);
    } else if (health > player_health_ && player_health_ >= 0.0f) {
        mixer.play_effect("pickup");
    }
    const float full = std::max(player->max_hit_points, 1.0f);
    if (!player->dead() && health > 0.0f && health < full * kLowHealthShare) {
        // Plays once per spell of low health: with 100 full, it sounds below 25 and is armed again
        // at 25 or above, or on death.
        if (!warned_) {
            mixer.play_effect("low_health");
            warned_ = true;
        }
    } else {
        warned_ = false;
    }
    player_health_ = health;

    bool hit = false;
    bool killed = false;
    for (const kits::ShooterEnemy* enemy : engine.find_objects_of_type<kits::ShooterEnemy>()) {
        // An enemy seen for the first time is only recorded, since there is nothing to compare it
        // with.
        auto [found, seen_first] = enemies_.try_emplace(key_of(enemy->object()));
        Enemy& known = found->second;
        if (!seen_first) {
            hit = hit || (enemy->hit_points < known.hit_points && !enemy->dead());
            killed = killed || (enemy->dead() && !known.dead);
        }
        known = {enemy->hit_points, enemy->dead(), frame_};
    }
    // Entries without this frame's stamp belong to enemies no longer found, and would pile up
    // otherwise.
    std::erase_if(enemies_, [this](const auto& entry) { return entry.second.frame != frame_; });
    // A kill drowns out the hits of the same frame, and several kills sound once.
    if (killed) {
        mixer.play_effect("kill");
        mixer.play_effect("coin", 0.6f);
    } else if (hit) {
        mixer.play_effect("hit", 0.8f);
    }
}

}  // namespace sortie::client
