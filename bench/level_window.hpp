#pragma once

#include <benchmark/benchmark.h>

#include <optional>

#include "client/client.hpp"
#include "platform/engine/engine.hpp"
#include "temp_dir.hpp"

namespace sortie::bench {

enum class Presentation { offscreen, x11_window };

/// False, with the run marked skipped and why, where this machine cannot present that way.
[[nodiscard]] bool can_present(benchmark::State& state, Presentation presentation);

/// Level 20 of the shipped scenes in a fresh engine with a scratch data directory, in a window
/// presented as asked, its first scene not yet started. The swap is not held to the display's
/// refresh and no sound device is opened, so the figures are the frame's work and its presentation.
class LevelWindow {
  public:
    explicit LevelWindow(Presentation presentation);
    ~LevelWindow();
    LevelWindow(const LevelWindow&) = delete;
    LevelWindow& operator=(const LevelWindow&) = delete;

    [[nodiscard]] engine::Engine& game() { return game_; }
    [[nodiscard]] client::Client& window() { return *window_; }

  private:
    testing::TempDir dir_;
    engine::Engine& game_;
    std::optional<client::Client> window_;
};

}  // namespace sortie::bench
