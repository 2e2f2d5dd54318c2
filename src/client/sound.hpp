#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/audio.hpp"
#include "platform/engine/handle.hpp"

namespace sortie::client {

using Samples = std::vector<float>;

/// The game's clips as short generated sounds: each name always gives the same sound, shots
/// crack, music hums, everything else chimes at a pitch of its own.
class ToneBank {
  public:
    explicit ToneBank(int sample_rate) : sample_rate_(sample_rate) {}

    [[nodiscard]] std::shared_ptr<const Samples> clip(std::string_view name);
    [[nodiscard]] int sample_rate() const { return sample_rate_; }

  private:
    int sample_rate_;
    std::unordered_map<std::string, std::shared_ptr<const Samples>> clips_;
};

/// Mixes the sounds the game started into one mono stream. The audio device's thread calls mix();
/// the main thread calls the rest, so every member takes the lock.
class Mixer {
  public:
    explicit Mixer(int sample_rate) : tones_(sample_rate) {}

    void start(const engine::SoundPlay& play);
    /// Ends the looping sounds of sources that no longer play them.
    void stop_loops_not_playing(const engine::Engine& engine);
    /// The listener's pause holds every sound where it is; its volume scales them all.
    void set_listener(bool paused, float volume);
    /// Fills `out` with `count` samples, -1..1.
    void mix(float* out, std::size_t count);

    [[nodiscard]] std::size_t voices() const;

  private:
    struct Voice {
        std::shared_ptr<const Samples> samples;
        float gain = 1.0f;
        float pitch = 1.0f;
        double cursor = 0.0;
        bool loop = false;
        std::string clip;
        engine::ObjectId source;
    };

    mutable std::mutex mutex_;
    ToneBank tones_;
    std::vector<Voice> voices_;
    bool paused_ = false;
    float volume_ = 1.0f;
};

/// Hands the engine's newly started sounds and its listener to the mixer, once per frame. The
/// engine's record of plays is emptied as it goes, so a long session does not grow it.
void feed_mixer(engine::Engine& engine, Mixer& mixer);

}  // namespace sortie::client
