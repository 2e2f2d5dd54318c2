#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "app/autoplay_command.hpp"

namespace sortie::app {

/// The autoplay command's own flags, added to a CLI11 command.
class AutoplayFlags {
  public:
    void add_to(CLI::App& command);
    /// Fills `options` from what was parsed; an error message when --levels is malformed.
    [[nodiscard]] std::optional<std::string> apply(AutoplayOptions& options) const;

  private:
    std::string levels_ = "1-3";
    std::uint64_t seed_ = 1;
    double skill_ = 0.7;
    std::int32_t rounds_ = 1;
    std::int32_t stop_after_ = 0;
    bool json_ = false;
    std::string scene_dir_;
};

/// Whether a window could open: an X11 or Wayland display is named in the environment.
[[nodiscard]] bool display_present();

}  // namespace sortie::app
