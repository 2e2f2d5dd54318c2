#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

namespace sortie::app {

/// `sortie check`: loads every scene file of `scene_dir` and reports what is wrong with it. Unknown
/// components, fields and broken references (press lists included) are content errors; each scene
/// is then run for a few frames (the gameplay scene once per level) and every warning or error
/// line the game writes about its designer data is reported in the game's own words. Returns 1 when
/// a content error, a missing scene or an error-level line was found, else 0. The designer-gap
/// lines also go to the log file in `data_dir`; the dry runs themselves use a scratch directory,
/// so a player's save and preferences are never touched.
int run_check(const std::filesystem::path& scene_dir,
              const std::optional<std::filesystem::path>& data_dir, std::ostream& out,
              std::ostream& err);

}  // namespace sortie::app
