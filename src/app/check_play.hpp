#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/check_levels.hpp"
#include "platform/engine/log.hpp"

namespace sortie::app {

/// How `check` plays the levels: a strong bot, a few seeds, stopping at the first win.
struct CheckPlay {
    std::vector<std::uint64_t> seeds{1, 2, 3};
    double skill = 0.9;
};

/// What playing one level found: the verdict in designer terms (nothing when a seed won it), and
/// the warning and error lines the game wrote on the way.
struct LevelPlay {
    std::int32_t level = 0;
    std::optional<DesignFinding> finding;
    std::vector<engine::LogRecord> lines;
};

/// Plays `level` of the gameplay scene in `scene_dir` headless with the bot, in a fresh data
/// directory under `scratch`, seed after seed until one wins. A level that every seed loses cannot
/// be won; one where nothing moves on stalls; one decided while the briefing is still up ends
/// before a player can act.
[[nodiscard]] LevelPlay play_level(const std::filesystem::path& scene_dir,
                                   const std::filesystem::path& scratch, std::int32_t level,
                                   const CheckPlay& play = {});

}  // namespace sortie::app
