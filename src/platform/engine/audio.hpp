#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"

namespace sortie::engine {

/// One sound started by the game. Headless runs keep these; the window also makes them heard.
struct SoundPlay {
    std::string clip;
    ObjectId source;
    std::uint64_t frame = 0;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool one_shot = false;
    bool loop = false;
};

class AudioSource;

/// Only an AudioSource can make one, so only the plays a source starts join the record.
class SoundPlayKey {
    friend class AudioSource;  // the one thing that plays sounds
    SoundPlayKey() = default;
};

/// The global listener and the record of every sound started.
class AudioSystem {
  public:
    [[nodiscard]] bool paused() const { return paused_; }
    void set_paused(bool paused) { paused_ = paused; }
    [[nodiscard]] float volume() const { return volume_; }
    void set_volume(float volume) { volume_ = volume; }

    void record(SoundPlay play) { plays_.push_back(std::move(play)); }
    [[nodiscard]] const std::vector<SoundPlay>& plays() const { return plays_; }
    void clear_plays() { plays_.clear(); }

  private:
    bool paused_ = false;
    float volume_ = 1.0f;
    std::vector<SoundPlay> plays_;
};

/// Plays sound clips from its object.
class AudioSource : public Component {
  public:
    static constexpr std::string_view kTypeName = "AudioSource";

    SoundClip clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    std::int32_t priority = 128;
    float spatial_blend = 0.0f;
    float min_distance = 1.0f;
    float max_distance = 500.0f;
    bool loop = false;
    bool play_on_create = false;

    void describe(Fields& fields) override;

    void play();
    void play_one_shot(const SoundClip& one_shot_clip, float volume_scale = 1.0f);
    void stop() { playing_ = false; }
    [[nodiscard]] bool is_playing() const { return playing_; }

    /// Plays a clip at a point through a temporary source that removes itself.
    static void play_clip_at_point(const SoundClip& clip, Vec3 position, float volume = 1.0f);

  protected:
    void on_create() override;
    void on_disable() override { playing_ = false; }

  private:
    bool playing_ = false;
};

}  // namespace sortie::engine
