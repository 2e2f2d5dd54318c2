#pragma once

#include <string_view>

namespace sortie::app {

/// The window is its own program, so the command links no windowing library; `sortie play` and the
/// bare command run it from the command's own directory.
inline constexpr std::string_view kWindowProgramName = "sortie-window";

/// The window program's exit status when no window could be opened (it has printed why): `sortie
/// play` then fails, and the bare command plays headless instead.
inline constexpr int kNoWindowStatus = 3;

}  // namespace sortie::app
