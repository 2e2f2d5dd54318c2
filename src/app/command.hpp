#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sortie::app {

/// The `sortie` command. `args` are the words after the program name. Returns the exit status: 0 on
/// success, 1 on failure, 2 on bad usage.
int run_command(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace sortie::app
