#pragma once

#include <filesystem>

namespace sortie::game {

/// The folder of the shipped content (`scenes/`, `art/`), found from where the running program is:
/// `../share/sortie` beside an installed program's `bin/`, else the nearest `content/` in the
/// program's folder or above it (the build tree links the source tree's in). Empty when neither
/// is there.
[[nodiscard]] std::filesystem::path content_dir();

/// Where the shipped scene files are: $SORTIE_CONTENT_DIR, else `scenes/` in content_dir(). When no
/// content is found, the place an installed program would have them, so errors name it.
[[nodiscard]] std::filesystem::path default_scene_dir();

}  // namespace sortie::game
