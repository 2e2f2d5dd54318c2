/*
 * Starts the opener program as a child process and leaves a detached thread to collect its exit
 * status.
 */
#include "platform/device/link_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstring>
#include <thread>

#include "platform/engine/game_log.hpp"

extern char** environ;

namespace sortie::device {

bool LinkOpener::launch(const std::string& link) const {
    // The argument array needs pointers to mutable characters, which the const members cannot
    // give, hence the copies.
    std::string program = program_;
    std::string argument = link;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int failed =
        posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, so strerror takes this value and not errno.
    if (failed != 0) {
        engine::Log::error("Link not opened: could not start " + program_ + " to open " + link +
                           ": " + std::strerror(failed));
        return false;
    }
    // The opener may outlive the wait of a frame; reap it off the main thread.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

}  // namespace sortie::device
