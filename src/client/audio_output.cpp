/*
 * Mixes the game's sounds and pushes them to an SDL device that has no callback, so after_frame
 * must run often enough to keep the queue filled. Without a device, device_ stays 0 and the mixer
 * is still fed and advanced.
 */
#include "client/audio_output.hpp"

#include "client/sdl.hpp"

namespace sortie::client {
namespace {

constexpr int kSampleRate = 44100;
/// The sound queued ahead of the speaker: enough to ride out a slow frame, little enough to stay
/// in step with the picture.
constexpr double kAudioLead = 0.06;

}  // namespace

AudioOutput::AudioOutput(engine::Engine& engine, bool open_device)
    : engine_(engine), mixer_(kSampleRate) {
    if (!open_device) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine_.logger().warning("No sound: " + sdl_error());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        engine_.logger().warning("No sound: " + sdl_error());
        return;
    }
    // SDL opens a device paused; this starts it.
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

void AudioOutput::after_frame() {
    feed_mixer(engine_, mixer_);
    if (device_ == 0) {
        // One sixtieth of a second, 735 samples, is mixed and dropped.
        scratch_.resize(static_cast<std::size_t>(kSampleRate / 60));
        mixer_.mix(scratch_.data(), scratch_.size());
        return;
    }
    const double queued = static_cast<double>(SDL_GetQueuedAudioSize(device_)) / sizeof(float);
    const double wanted = kAudioLead * kSampleRate;
    if (queued < wanted) {
        // Tops the queue up to 0.06 × 44100 = 2646 samples: with 2000 still queued, 646 are mixed.
        scratch_.resize(static_cast<std::size_t>(wanted - queued));
        mixer_.mix(scratch_.data(), scratch_.size());
        SDL_QueueAudio(device_, scratch_.data(),
                       static_cast<Uint32>(scratch_.size() * sizeof(float)));
    }
}

}  // namespace sortie::client
