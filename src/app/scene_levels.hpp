#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sortie::app {

/// How many levels the gameplay scene of `scene_dir` holds: the level controller's list of levels,
/// cut to its playable count. Nothing when the file cannot be read or has no level controller.
[[nodiscard]] std::optional<std::int32_t> shipped_level_count(
    const std::filesystem::path& scene_dir);

}  // namespace sortie::app
