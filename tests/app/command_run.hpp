#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command.hpp"

namespace sortie::app {

/// What one in-process run of the command printed, and its exit status.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs the command in this process with `args` (without the program name).
inline CommandRun run_sortie(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    CommandRun result;
    result.status = run_command(std::move(args), out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace sortie::app
