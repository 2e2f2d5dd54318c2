#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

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
};

/// `sortie autoplay`: boots at the splash scene and lets the bot play the levels headless. The
/// game's log lines go to `out` as they happen (to `err` with --json), then the summary table (or
/// the JSON object) goes to `out`. Returns 0 when the run went through, 1 when it stopped early.
int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err);

/// Plain `sortie` where no window can open: says so, then the bot plays levels 1 to 3 headless
/// with the summary table at the end.
int run_without_display(const std::filesystem::path& data_dir, std::ostream& out,
                        std::ostream& err);

}  // namespace sortie::app
