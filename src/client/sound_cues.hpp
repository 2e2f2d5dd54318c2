#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/engine/handle.hpp"

namespace sortie::engine {
class Engine;
}

namespace sortie::client {

class AudioMixer;
class SpriteTable;

/// The fight's sounds that no scene clip carries, heard from what changed since the last frame:
/// a shot of the player's gun (each gun its own), a hit on an enemy, a kill and its coins, the
/// player's pain, a heal from a pack, and the low-health warning once the player falls below a
/// quarter of full health. It only reads the game.
class SoundCues {
  public:
    /// `sprites` names each weapon slot's gun, and so its shot; without it every gun sounds like
    /// a pistol.
    explicit SoundCues(const SpriteTable* sprites = nullptr) : sprites_(sprites) {}

    /// Once a frame, after the engine's step.
    void observe(const engine::Engine& engine, AudioMixer& mixer);

  private:
    struct Enemy {
        float hit_points = 0.0f;
        bool dead = false;
        std::uint64_t frame = 0;
    };

    const SpriteTable* sprites_;
    std::uint64_t player_ = 0;
    float player_health_ = -1.0f;
    bool warned_ = false;
    std::int32_t shots_ = -1;
    engine::ComponentId weapon_;
    std::unordered_map<std::uint64_t, Enemy> enemies_;
    std::uint64_t frame_ = 0;
};

}  // namespace sortie::client
