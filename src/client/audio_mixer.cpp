/*
 * Plays the engine's sounds on a fixed set of SDL_mixer channels. SoundBank synthesises a sound by
 * name, converts it to the device's format and keeps it; AudioMixer starts it on a channel and
 * records in voices_, indexed by channel number, what sounds there and for whom. Each feed
 * compares that record with SDL_mixer and the engine: it clears finished channels, applies volume
 * and pause, starts new plays, ends stopped loops and settles which music is heard. A null bank_
 * means no device.
 */
#include "client/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>

#include "client/sdl.hpp"
#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::client {
namespace {

constexpr int kChannels = 32;
constexpr int kDeviceRate = 44100;
/// About 23 ms at 44.1 kHz: short enough that a shot is heard with its flash.
constexpr int kDeviceBuffer = 1024;

// A NaN or infinite value becomes the fallback, so the clamp and the comparison in feed see
// ordinary numbers.
float tame(float value, float fallback) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback;
}

}  // namespace

SoundBank::SoundBank(int rate, Uint16 format, int channels)
    : rate_(rate), format_(format), channels_(channels) {}

SoundBank::~SoundBank() {
    // A joinable std::thread must not be destroyed, so this waits until the maker has gone through
    // its list.
    if (maker_.joinable()) {
        maker_.join();
    }
    for (auto& [name, entry] : chunks_) {
        if (entry->chunk != nullptr) {
            Mix_FreeChunk(entry->chunk);
        }
    }
}

Mix_Chunk* SoundBank::chunk(std::string_view name) {
    const std::string key(name);
    if (const auto found = chunks_.find(key); found != chunks_.end()) {
        return found->second->chunk;
    }
    auto entry = std::make_unique<Entry>();
    Sound sound;
    if (const auto coming = coming_.find(key); coming != coming_.end()) {
        // Out of the map before it is asked: a sound that failed to be made is made afresh next
        // time, not asked of a spent future.
        std::future<Sound> made_meanwhile = std::move(coming->second);
        coming_.erase(coming);
        // Waits here if the maker has not reached this sound yet, and rethrows what synthesise
        // threw there.
        sound = made_meanwhile.get();
    } else {
        sound = synthesise(name, rate_);
    }
    SDL_AudioCVT convert;
    if (SDL_BuildAudioCVT(&convert, AUDIO_F32SYS, 1, rate_, format_, static_cast<Uint8>(channels_),
                          rate_) >= 0) {
        const auto bytes = sound.samples.size() * sizeof(float);
        // SDL converts in place, so the buffer needs room for the largest intermediate size,
        // len_mult times the source.
        entry->bytes.resize(bytes * static_cast<std::size_t>(std::max(convert.len_mult, 1)));
        std::memcpy(entry->bytes.data(), sound.samples.data(), bytes);
        convert.buf = entry->bytes.data();
        convert.len = static_cast<int>(bytes);
        if (convert.needed == 0 || SDL_ConvertAudio(&convert) == 0) {
            // Only the converted length is kept. 1000 mono floats for a 16-bit stereo device end
            // as 1000 × 2 channels × 2 bytes = 4000 bytes.
            const int converted = convert.needed == 0 ? convert.len : convert.len_cvt;
            entry->bytes.resize(static_cast<std::size_t>(converted));
            // The chunk points into entry->bytes without copying, so the entry must outlive it and
            // its bytes must not be resized again.
            entry->chunk =
                Mix_QuickLoad_RAW(entry->bytes.data(), static_cast<Uint32>(entry->bytes.size()));
        }
    }
    Mix_Chunk* made = entry->chunk;
    // A failed conversion is stored too, as a null chunk, and is not tried again.
    chunks_.emplace(key, std::move(entry));
    return made;
}

void SoundBank::prepare(std::vector<std::string> names) {
    if (maker_.joinable()) {
        maker_.join();
    }
    std::vector<std::promise<Sound>> promises(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The futures are registered before the thread starts, so coming_ is touched only by the
        // calling thread and chunk finds a sound still being made.
        coming_.emplace(names[i], promises[i].get_future());
    }
    try {
        maker_ = std::thread(
            [names = std::move(names), promises = std::move(promises), rate = rate_]() mutable {
                for (std::size_t i = 0; i < names.size(); ++i) {
                    try {
                        promises[i].set_value(synthesise(names[i], rate));
                    } catch (...) {
                        promises[i].set_exception(std::current_exception());
                    }
                }
            });
    } catch (const std::system_error&) {
        coming_.clear();  // no thread to be had: each is made at its first play instead
    }
}

AudioMixer::AudioMixer(bool open_device, std::function<void(const std::string&)> warning) {
    if (!open_device) {
        return;
    }
    const auto refuse = [&warning](const std::string& why) {
        if (warning) {
            warning("No sound: " + why);
        }
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        refuse(sdl_error());
        return;
    }
    if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, 2, kDeviceBuffer) != 0) {
        refuse(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may have opened with other values than asked for, and the bank must convert to
    // the real ones.
    Mix_QuerySpec(&rate, &format, &channels);
    Mix_AllocateChannels(kChannels);
    voices_.resize(kChannels);
    bank_ = std::make_unique<SoundBank>(rate, format, channels);
    bank_->prepare({std::string(kMenuMusic), std::string(kLevelMusic)});
}

AudioMixer::~AudioMixer() {
    if (bank_) {
        // Channels stop before the bank frees the samples they read, and the bank goes before the
        // device closes.
        Mix_HaltChannel(-1);
        bank_.reset();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioMixer::apply_volume(int channel) {
    const Voice& voice = voices_[static_cast<std::size_t>(channel)];
    // A gain of 0.6 at full volume gives 0.6 × 1 × 128 = 76.8, set as 77.
    Mix_Volume(channel, static_cast<int>(std::lround(voice.gain * volume_ * MIX_MAX_VOLUME)));
}

int AudioMixer::start(std::string_view name, float gain, bool loop, engine::ObjectId source) {
    Mix_Chunk* chunk = bank_->chunk(name);
    if (chunk == nullptr) {
        return -1;
    }
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel sounds: the oldest short sound gives way; music keeps playing.
        int oldest = -1;
        for (int i = 0; i < kChannels; ++i) {
            const Voice& voice = voices_[static_cast<std::size_t>(i)];
            if (!voice.loop &&
                (oldest < 0 || voice.started < voices_[static_cast<std::size_t>(oldest)].started)) {
                oldest = i;
            }
        }
        if (oldest < 0) {
            return -1;
        }
        Mix_HaltChannel(oldest);
        channel = Mix_PlayChannel(oldest, chunk, loop ? -1 : 0);
        if (channel < 0) {
            return -1;
        }
    }
    // Mix_Pause(-1) reached only the channels of its time, so a sound started during a pause is
    // paused by itself.
    if (paused_) {
        Mix_Pause(channel);
    }
    Voice& voice = voices_[static_cast<std::size_t>(channel)];
    voice = {std::string(name),      source, gain, loop, true, ++started_,
             loop && is_music(name), false};
    apply_volume(channel);
    return channel;
}

void AudioMixer::feed(engine::Engine& engine) {
    const engine::AudioSystem& audio = engine.audio();
    engine::EngineHost host(engine);
    if (!bank_) {
        // Plays are emptied without a device too, so they do not pile up.
        host.clear_sound_plays();
        return;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        // Mix_Playing counts paused channels as playing, so held music and a paused game keep
        // their voices.
        if (Mix_Playing(channel) == 0) {
            voices_[static_cast<std::size_t>(channel)] = {};
        }
    }
    const bool paused = audio.paused();
    const float volume = tame(audio.volume(), 0.0f);
    if (volume != volume_) {
        volume_ = volume;
        for (int channel = 0; channel < kChannels; ++channel) {
            if (voices_[static_cast<std::size_t>(channel)].busy) {
                apply_volume(channel);
            }
        }
    }
    if (paused != paused_) {
        paused_ = paused;
        if (paused) {
            Mix_Pause(-1);
        } else {
            Mix_Resume(-1);
            // Mix_Resume(-1) also woke the music that waits for a newer one, so it is paused
            // again.
            for (int channel = 0; channel < kChannels; ++channel) {
                if (voices_[static_cast<std::size_t>(channel)].held) {
                    Mix_Pause(channel);
                }
            }
        }
    }
    for (const engine::SoundPlay& play : audio.plays()) {
        if (!play.clip.empty()) {
            start(play.clip, tame(play.volume, 0.0f), play.loop && !play.one_shot, play.source);
        }
    }
    host.clear_sound_plays();
    // Loops end before one_music chooses, so music that stopped this frame frees the waiting one
    // at once.
    end_loops_not_playing(engine);
    one_music();
}

void AudioMixer::one_music() {
    int newest = -1;
    for (int channel = 0; channel < kChannels; ++channel) {
        const Voice& voice = voices_[static_cast<std::size_t>(channel)];
        if (voice.busy && voice.music &&
            (newest < 0 || voice.started > voices_[static_cast<std::size_t>(newest)].started)) {
            newest = channel;
        }
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        Voice& voice = voices_[static_cast<std::size_t>(channel)];
        if (!voice.busy || !voice.music) {
            continue;
        }
        // With menu music started as 1 and level music as 5, the first is paused and marked held;
        // once the second ends, the first is the newest and resumes where it was.
        const bool hold = channel != newest;
        if (hold && !voice.held) {
            Mix_Pause(channel);
        } else if (!hold && voice.held && !paused_) {
            Mix_Resume(channel);
        }
        // While the game is paused a released voice only loses its flag, and the resume in feed
        // sets it going.
        voice.held = hold;
    }
}

void AudioMixer::end_loops_not_playing(const engine::Engine& engine) {
    for (int channel = 0; channel < kChannels; ++channel) {
        Voice& voice = voices_[static_cast<std::size_t>(channel)];
        if (!voice.busy || !voice.loop) {
            continue;
        }
        // Stays false when the object is gone, which ends the loop. An object may have several
        // sources, so one playing the same clip is enough.
        bool still = false;
        if (const engine::SceneObject* object = engine.resolve(voice.source); object != nullptr) {
            for (const engine::AudioSource* source :
                 object->get_components<engine::AudioSource>()) {
                still = still || (source->is_playing() && source->clip.name == voice.clip);
            }
        }
        if (!still) {
            Mix_HaltChannel(channel);
            voice = {};
        }
    }
}

void AudioMixer::play_effect(std::string_view name, float volume) {
    if (bank_ && !name.empty()) {
        start(name, tame(volume, 0.0f), false, {});
    }
}

int AudioMixer::playing() const {
    return bank_ ? Mix_Playing(-1) : 0;
}

std::vector<std::string> AudioMixer::playing_names() const {
    std::vector<std::string> names;
    if (!bank_) {
        return names;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        // A finished sound stays busy until the next feed, so SDL_mixer is asked as well.
        if (Mix_Playing(channel) != 0 && voices_[static_cast<std::size_t>(channel)].busy) {
            names.push_back(voices_[static_cast<std::size_t>(channel)].clip);
        }
    }
    return names;
}

}  // namespace sortie::client
