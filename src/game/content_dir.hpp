#pragma once

#include <filesystem>

namespace sortie::game {

/// Where the shipped scene files are: $SORTIE_CONTENT_DIR, else `content/scenes` under the working
/// directory when it has one, else the source tree the program was built from.
[[nodiscard]] std::filesystem::path default_scene_dir();

}  // namespace sortie::game
