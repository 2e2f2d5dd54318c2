#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "game/engine_setup.hpp"

namespace sortie::app {

struct AutoplayOptions {
    std::filesystem::path data_dir;
    std::filesystem::path scene_dir;
    std::int32_t first_level = 1;
    std::int32_t last_level = 3;
    std::uint64_t seed = 1;
    double skill = 0.7;
    std::int32_t rounds = 1;
    std::int32_t stop_after = 0;
    bool json = false;
    /// One line per finished level on the error stream (when it is a terminal).
    bool progress = false;
    /// Where the game's log lines go besides the log file.
    game::LogOutput log{};
};

/// `sortie autoplay`: boots at the splash scene and lets the bot play the levels headless. The
/// game's log lines go to `options.log` as they happen; the summary table (or the JSON object) is
/// all that goes to `out`. Returns 0 when the run played what it was asked to, 1 when it stopped
/// short (the summary says where and why).
int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

/// Plain `sortie` where no window can open: says so, then the bot plays levels 1 to 3 headless
/// with the summary table at the end.
int run_without_display(const std::filesystem::path& data_dir, const game::LogOutput& log,
                        std::ostream& out, std::ostream& err);

}  // namespace sortie::app
