/*
 * Makes up a clip's samples from its name and adds the playing voices into one mono stream. Once a
 * frame feed_mixer turns the engine's new plays into voices, ends the loops whose source has
 * stopped and passes on pause and volume. mix() then moves each voice's cursor forward and drops
 * those that have run out. The voice list, the listener's state and the tone bank are shared
 * between these calls, and the mixer's one lock guards them all.
 */
#include "client/sound.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/engine/engine.hpp"

namespace sortie::client {
namespace {

constexpr std::size_t kMaxVoices = 32;

// Only the name is lowered, so the words passed in must be lower case already.
bool mentions(std::string_view name, std::initializer_list<std::string_view> words) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(words.begin(), words.end(), [&lower](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

// The branches are tried in order, so a name that fits two takes the first: "gun_loop" is a shot,
// not music.
Samples make_tone(std::string_view name, int sample_rate) {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const auto rate = static_cast<float>(sample_rate);
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    Samples samples;
    if (mentions(name, {"shot", "fire", "gun", "blast", "explo"})) {
        // A crack: noise that dies away in a tenth of a second.
        samples.resize(static_cast<std::size_t>(rate * 0.12f));
        // Xorshift never leaves zero, which would make the noise a constant, so the lowest bit is
        // forced on.
        std::uint32_t noise = static_cast<std::uint32_t>(hash) | 1U;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            noise ^= noise << 13U;
            noise ^= noise >> 17U;
            noise ^= noise << 5U;
            // Dividing 32 bits by 2^31 gives 0..2, and taking 1 away centres it on zero.
            const float white = static_cast<float>(noise) / 2147483648.0f - 1.0f;
            const float envelope = std::exp(-static_cast<float>(i) / (rate * 0.025f));
            samples[i] = 0.5f * white * envelope;
        }
    } else if (mentions(name, {"music", "theme", "loop", "bg"})) {
        // A soft two-second chord that loops without a click.
        samples.resize(static_cast<std::size_t>(rate * 2.0f));
        // The root is 110, 137.5, 165 or 192.5 Hz. After two seconds each of the three waves has
        // run a whole number of half cycles (137.5 Hz gives 275, 412.5 and 550 cycles), so the end
        // meets the start at zero.
        const float root = 110.0f + static_cast<float>(hash % 4) * 27.5f;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float t = static_cast<float>(i) / rate;
            samples[i] = 0.08f * (std::sin(kTwoPi * root * t) + std::sin(kTwoPi * root * 1.5f * t) +
                                  0.5f * std::sin(kTwoPi * root * 2.0f * t));
        }
    } else {
        // One of 24 pitches, 330 to 1020 Hz; other bits of the hash pick one of four lengths, 0.12
        // to 0.30 seconds.
        const float frequency = 330.0f + static_cast<float>(hash % 24) * 30.0f;
        const float seconds = 0.12f + static_cast<float>((hash >> 8U) % 4) * 0.06f;
        samples.resize(static_cast<std::size_t>(rate * seconds));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float t = static_cast<float>(i) / rate;
            // The first factor rises to 1 within 5 ms, so the chime does not start with a click.
            const float envelope = std::min(1.0f, t * 200.0f) * std::exp(-t / (seconds * 0.35f));
            samples[i] = 0.35f * envelope * std::sin(kTwoPi * frequency * t);
        }
    }
    return samples;
}

}  // namespace

// The samples are made on the first request and shared afterwards. The bank has no lock of its
// own: the mixer calls it with its lock held.
std::shared_ptr<const Samples> ToneBank::clip(std::string_view name) {
    auto found = clips_.find(std::string(name));
    if (found == clips_.end()) {
        found = clips_
                    .emplace(std::string(name),
                             std::make_shared<const Samples>(make_tone(name, sample_rate_)))
                    .first;
    }
    return found->second;
}

void Mixer::start(const engine::SoundPlay& play) {
    if (play.clip.empty()) {
        return;
    }
    const std::scoped_lock lock(mutex_);
    if (voices_.size() >= kMaxVoices) {
        voices_.erase(voices_.begin());  // the oldest sound gives way
    }
    Voice voice;
    voice.samples = tones_.clip(play.clip);
    // std::clamp lets NaN through, so values that are not finite are caught first: such a volume
    // is silent, such a pitch plays at normal speed. The lowest pitch of 0.1 keeps the cursor
    // moving, so a one-shot voice does end.
    voice.gain = std::isfinite(play.volume) ? std::clamp(play.volume, 0.0f, 1.0f) : 0.0f;
    voice.pitch = std::isfinite(play.pitch) ? std::clamp(play.pitch, 0.1f, 4.0f) : 1.0f;
    voice.loop = play.loop && !play.one_shot;
    voice.clip = play.clip;
    voice.source = play.source;
    voices_.push_back(std::move(voice));
}

// A loop lives on only while its object resolves and one of that object's sources is playing the
// same clip; a source that changed clips ends the old loop. One-shot voices are left to run out.
void Mixer::stop_loops_not_playing(const engine::Engine& engine) {
    const std::scoped_lock lock(mutex_);
    std::erase_if(voices_, [&engine](const Voice& voice) {
        if (!voice.loop) {
            return false;
        }
        const engine::SceneObject* object = engine.resolve(voice.source);
        if (object == nullptr) {
            return true;
        }
        for (const engine::AudioSource* source : object->get_components<engine::AudioSource>()) {
            if (source->is_playing() && source->clip.name == voice.clip) {
                return false;
            }
        }
        return true;
    });
}

void Mixer::set_listener(bool paused, float volume) {
    const std::scoped_lock lock(mutex_);
    paused_ = paused;
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void Mixer::mix(float* out, std::size_t count) {
    // Silence goes in before anything else, so a pause or an empty voice list still hands back a
    // defined buffer.
    std::fill(out, out + count, 0.0f);
    const std::scoped_lock lock(mutex_);
    if (paused_) {
        return;
    }
    for (Voice& voice : voices_) {
        const Samples& samples = *voice.samples;
        // An empty clip would make the fmod below divide by zero.
        if (samples.empty()) {
            continue;
        }
        const float gain = voice.gain * volume_;
        for (std::size_t i = 0; i < count; ++i) {
            auto index = static_cast<std::size_t>(voice.cursor);
            if (index >= samples.size()) {
                if (!voice.loop) {
                    break;
                }
                // The overshoot is kept, so the pitch stays even across the seam: with 100
                // samples, a cursor at 100.5 goes on from 0.5.
                voice.cursor = std::fmod(voice.cursor, static_cast<double>(samples.size()));
                index = static_cast<std::size_t>(voice.cursor);
            }
            out[i] += gain * samples[index];
            voice.cursor += voice.pitch;
        }
    }
    std::erase_if(voices_, [](const Voice& voice) {
        return !voice.loop && voice.cursor >= static_cast<double>(voice.samples->size());
    });
    for (std::size_t i = 0; i < count; ++i) {
        // Several loud voices can add up past full scale.
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

std::size_t Mixer::voices() const {
    const std::scoped_lock lock(mutex_);
    return voices_.size();
}

void feed_mixer(engine::Engine& engine, Mixer& mixer) {
    for (const engine::SoundPlay& play : engine.audio().plays()) {
        mixer.start(play);
    }
    // Cleared only after the loop above has read the list; otherwise the same plays would start
    // again next frame.
    engine.audio().clear_plays();
    mixer.stop_loops_not_playing(engine);
    mixer.set_listener(engine.audio().paused(), engine.audio().volume());
}

}  // namespace sortie::client
