#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "client/synth.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/handle.hpp"

namespace sortie::engine {
class Engine;
}

namespace sortie::client {

/// The generated sounds as SDL_mixer chunks in the open device's format, made on first use.
class SoundBank {
  public:
    /// `rate`, `format` and `channels` are the device's (Mix_QuerySpec).
    SoundBank(int rate, Uint16 format, int channels);
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    /// The chunk of a sound name (see synth.hpp); nullptr only when SDL cannot convert it.
    [[nodiscard]] Mix_Chunk* chunk(std::string_view name);
    [[nodiscard]] std::size_t size() const { return chunks_.size(); }

    /// Starts making `names` in order on a thread of their own, so the first play of a long
    /// sound (a music loop takes a good part of a second) does not hold up a frame.
    void prepare(std::vector<std::string> names);

  private:
    struct Entry {
        std::vector<Uint8> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    int rate_;
    Uint16 format_;
    int channels_;
    std::unordered_map<std::string, std::unique_ptr<Entry>> chunks_;
    std::unordered_map<std::string, std::future<Sound>> coming_;
    std::thread maker_;
};

/// The game's sounds through SDL_mixer. Each frame, feed() starts what the engine's audio
/// sources started, ends the loops of sources that stopped, and follows the global listener
/// (pause, and the volume the sound switch sets to 0 or 1). One music loop is heard at a time:
/// the menus' music, which lives on through every scene, waits while a level's music plays and
/// goes on where it was when that stops. The client adds effects of its own
/// with play_effect(). Without a device every call still works and nothing is heard, so
/// headless and offscreen runs stay silent and cost nothing.
class AudioMixer {
  public:
    /// Opens the default audio device when `open_device`; `warning` hears why it could not.
    explicit AudioMixer(bool open_device, std::function<void(const std::string&)> warning = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    [[nodiscard]] bool has_device() const { return bank_ != nullptr; }

    /// Once a frame, after the engine's step. Empties the engine's record of plays.
    void feed(engine::Engine& engine);
    /// A one-shot sound by name ("shot_rifle", "hit", "click", ...), at `volume` 0..1 before the
    /// listener's volume.
    void play_effect(std::string_view name, float volume = 1.0f);
    /// Sounds heard now, looping ones included.
    [[nodiscard]] int playing() const;
    /// The name each sounding channel plays, for tests and the log.
    [[nodiscard]] std::vector<std::string> playing_names() const;

  private:
    struct Voice {
        std::string clip;
        engine::ObjectId source;
        float gain = 1.0f;
        bool loop = false;
        bool busy = false;
        /// Order of starting, so the oldest short sound is the one that gives way.
        std::uint64_t started = 0;
        bool music = false;
        /// A music loop waiting for a newer one to end.
        bool held = false;
    };
    /// Holds every music loop but the newest, and lets the newest play.
    void one_music();

    int start(std::string_view name, float gain, bool loop, engine::ObjectId source);
    void end_loops_not_playing(const engine::Engine& engine);
    void apply_volume(int channel);

    std::unique_ptr<SoundBank> bank_;
    std::vector<Voice> voices_;
    bool paused_ = false;
    float volume_ = 1.0f;
    std::uint64_t started_ = 0;
};

}  // namespace sortie::client
