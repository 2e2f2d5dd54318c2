// The sortie command started as a whole process, beside /bin/true: what start-up costs over the
// least a process can do (dynamic loading, static set-up, argument parsing, and for `state` the
// save file, its digest and the preference file). Wall time is what counts (the parent only waits),
// so each repetition is a few dozen starts, not the thousands processor time would ask for.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "temp_dir.hpp"

extern char** environ;

namespace {

constexpr int kStarts = 40;

/// Runs `args` to the end with its output thrown away; true when it exited with status 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void measure(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        if (!run(args)) {
            state.SkipWithError(("could not run " + args.front()).c_str());
            break;
        }
    }
}

void BM_ProcessStart_bin_true(benchmark::State& state) {
    measure(state, {"/bin/true"});
}
BENCHMARK(BM_ProcessStart_bin_true)
    ->UseRealTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMicrosecond);

void BM_ProcessStart_sortie_version(benchmark::State& state) {
    measure(state, {SORTIE_PROGRAM, "--version"});
}
BENCHMARK(BM_ProcessStart_sortie_version)
    ->UseRealTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMicrosecond);

// `state` on a data directory a short run left behind: the save verified, the preferences read.
void BM_ProcessStart_sortie_state(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    const std::string data = (dir / "data").string();
    if (!run({SORTIE_PROGRAM, "autoplay", "--levels", "1", "--data-dir", data})) {
        state.SkipWithError("the run that makes the data directory failed");
        return;
    }
    measure(state, {SORTIE_PROGRAM, "state", "--data-dir", data});
}
BENCHMARK(BM_ProcessStart_sortie_state)
    ->UseRealTime()
    ->Iterations(kStarts)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
