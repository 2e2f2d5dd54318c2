#pragma once

#include <SDL.h>

#include <vector>

#include "client/sound.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

/// The sounds the game's audio sources started, mixed and handed to the sound device a little
/// ahead of the speaker. Without a device they still run their course, as they would be heard.
class AudioOutput {
  public:
    /// Opens the default device when `open_device`; a device that cannot be had is a warning.
    AudioOutput(engine::Engine& engine, bool open_device);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    /// Once a frame, after the engine stepped.
    void after_frame();

  private:
    engine::Engine& engine_;
    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    std::vector<float> scratch_;
};

}  // namespace sortie::client
