/*
 * Finds the window program beside the running executable, runs it as a child process and waits for
 * it to end. run_window_program returns the child's own exit status when it exits normally, and 1
 * with a message when it cannot be started, cannot be waited for or dies by a signal.
 */
#include "app/window_launch.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <system_error>

#include "app/window_protocol.hpp"

extern char** environ;  // NOLINT: POSIX declares it nowhere else

namespace sortie::app {

namespace fs = std::filesystem;

fs::path window_program() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        // Without a slash the name is looked up in the working directory, as neither access nor
        // posix_spawn searches PATH.
        return fs::path(kWindowProgramName);  // reported as missing by the caller
    }
    return self.parent_path() / kWindowProgramName;
}

int run_window_program(const fs::path& program, const std::vector<std::string>& args,
                       std::ostream& err) {
    if (::access(program.c_str(), X_OK) != 0) {
        err << "sortie: the window program " << program.string() << " is missing or cannot be run ("
            << std::strerror(errno) << "); it is built and installed beside sortie\n";
        return 1;
    }
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    // Holds pointers into words, so words must not change until the spawn is done.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);

    // What this process wrote so far must come before what the window writes.
    std::cout.flush();
    std::cerr.flush();
    err.flush();
    pid_t child = 0;
    // posix_spawn returns its error number instead of setting errno.
    if (const int failed =
            ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
        failed != 0) {
        err << "sortie: cannot start " << program.string() << ": " << std::strerror(failed) << '\n';
        return 1;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        // A signal handled here can interrupt the wait; the child still runs, so wait again.
        if (errno != EINTR) {
            err << "sortie: lost track of " << program.string() << ": " << std::strerror(errno)
                << '\n';
            return 1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        err << "sortie: the window ended by signal " << signal << " ("
            << (name != nullptr ? name : "unknown") << ")\n";
    }
    return 1;
}

}  // namespace sortie::app
