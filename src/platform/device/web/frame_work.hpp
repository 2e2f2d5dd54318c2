#pragma once

#include <vector>

namespace sortie::device {

/// The game's work in each of the latest animation frames (at most 4096), in milliseconds, oldest
/// first, as the browser's frame loop measures it.
[[nodiscard]] std::vector<double> recent_frame_work_ms();

}  // namespace sortie::device
