#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sortie::app {

/// The window program beside the running command: both are installed in one directory.
[[nodiscard]] std::filesystem::path window_program();

/// Runs `program` with `args` as a child process (no shell between), sharing this process's
/// standard streams and environment, and waits for it. Returns its exit status; 1, with the reason
/// on `err`, when it is missing, cannot be started or ends by a signal.
int run_window_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       std::ostream& err);

}  // namespace sortie::app
