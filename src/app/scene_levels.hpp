#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace sortie::app {

/// How many levels the gameplay scene of `scene_dir` holds: the level controller's list of levels,
/// cut to its playable count. Nothing when the file cannot be read or has no level controller.
[[nodiscard]] std::optional<std::int32_t> shipped_level_count(
    const std::filesystem::path& scene_dir);

/// "A-B" (1 <= A <= B) or a single level "A".
[[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> parse_level_range(
    std::string_view text);

}  // namespace sortie::app
