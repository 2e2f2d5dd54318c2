#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace sortie::app {

/// A mistake in a scene's designer data that the rules will trip over, said the way a designer
/// reads the scene: "level 7: wave 3 needs spawn point 8; 8 are placed".
struct DesignFinding {
    /// "level 7", "levels 7-20", or an object path and field.
    std::string where;
    std::string what;
};

/// What the static checks learnt of one file that another file's checks need.
struct DesignFacts {
    std::optional<std::int32_t> levels;         ///< The gameplay scene's playable levels.
    std::optional<std::int32_t> level_buttons;  ///< Level selection's buttons.
};

/// Checks the per-level data of the scene loaded in `engine` against what the rules will ask of it:
/// spawn points against the level's enemies, reward brackets, per-level and per-gun list lengths,
/// loading times, and the references the rules index by level. Adds what it learns to `facts`.
[[nodiscard]] std::vector<DesignFinding> check_design(const engine::Engine& engine,
                                                      DesignFacts& facts);

/// Checks across files, once every file has been read: level buttons against the levels.
[[nodiscard]] std::vector<DesignFinding> check_design_across(const DesignFacts& facts);

/// "level 7" or "levels 7-20".
[[nodiscard]] std::string level_range(std::int32_t first, std::int32_t last);

}  // namespace sortie::app
