#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sortie::app {

/// The `sortie-window` program: the game's scenes in a window until it closes or the game quits.
/// `args` are the words after the program name. Returns 0 on success, 1 on failure, 2 on bad usage,
/// and kNoWindowStatus when no window could be opened.
int run_window(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace sortie::app
