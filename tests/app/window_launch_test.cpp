/*
 * Starts the built sortie program as a child process, waits for it, and checks its exit status,
 * its captured output and the files it leaves. The cases follow the command as it hands over to
 * the window program, plays on without a window, or meets a plotting module that is absent or
 * unusable. Environment changes made in a test reach the child because it is given the test's own
 * environment. The last test instead calls run_command inside the test process, beside which no
 * window program lies.
 */
#include "app/window_launch.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "game/content_dir.hpp"
#include "read_text.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

extern char** environ;  // NOLINT: POSIX declares it nowhere else

namespace sortie::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The status stays -1 when the program could not be started or was ended by a signal, so it cannot
// be mistaken for an exit code, which is 0 to 255.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

using testing::read_text;

using testing::NoSessionBus;
using testing::ScopedEnvironment;

class WindowLaunchTest : public ::testing::Test {
  protected:
    /// The built `sortie` as its own process, its output caught in files.
    ProgramRun sortie(std::vector<std::string> args) {
        return run_program(SORTIE_PROGRAM, std::move(args));
    }

    // Runs a program to its end and returns what it left. The path is used as given, because
    // posix_spawn, unlike posix_spawnp, does not search PATH.
    ProgramRun run_program(const std::string& program, std::vector<std::string> args) {
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        // These pointers lead into the strings of words, so that vector must be complete before
        // the first one is taken and must stay unchanged until the child has started.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        // The argument array of a new process has to end with a null pointer.
        argv.push_back(nullptr);
        const fs::path out = temp_ / "out.txt";
        const fs::path err = temp_ / "err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files rather than pipes, so a talkative child cannot block on a full pipe while the
        // parent waits for it. O_TRUNC clears what an earlier run in the same test left.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t child = 0;
        // posix_spawn returns the error number itself; zero means the child was started.
        const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ProgramRun run;
        if (failed != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return run;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // WEXITSTATUS has a meaning only for a process that exited by itself.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = read_text(out);
        run.err = read_text(err);
        return run;
    }

    [[nodiscard]] std::string data_dir() const { return (temp_ / "data").string(); }

    testing::TempDir temp_;
};

TEST_F(WindowLaunchTest, PlayRunsTheWindowBesideTheCommandAndPassesItsWordsAndStatus) {
    const fs::path shot = temp_ / "shot.png";
    // The data directory is named before the subcommand and the other options after it. The save
    // file found below shows that the option on the command's side took effect too.
    const ProgramRun played = sortie({"--data-dir", data_dir(), "play", "--offscreen", "--frames",
                                      "5", "--size", "320x180", "--screenshot", shot.string()});
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_THAT(played.out, HasSubstr("Ran 5 frames"));
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_TRUE(fs::exists(temp_ / "data" / "SavedGame.json"));

    // Status 2 marks a mistake in the arguments, apart from the 1 of a run that failed.
    const ProgramRun bad = sortie({"play", "--offscreen", "--size", "wide"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.err, HasSubstr("--size takes a width and a height"));

    const ProgramRun help = sortie({"play", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--offscreen"));
    EXPECT_THAT(help.out, HasSubstr("--data-dir"));
    EXPECT_EQ(sortie({"play", "--version"}).out, "sortie 0.1.0\n");
}

TEST_F(WindowLaunchTest, NoWindowFailsPlayButTheBareCommandPlaysHeadless) {
    // A display is named, so the command has a reason to try a window, but the SDL driver asked
    // for does not exist and the attempt has to fail.
    const ScopedEnvironment display("DISPLAY", ":0");
    const NoSessionBus no_bus;
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "no-such-driver");

    const ProgramRun played = sortie({"play", "--data-dir", data_dir()});
    EXPECT_EQ(played.status, 1);
    EXPECT_THAT(played.err, HasSubstr("cannot open a window"));

    // The same failure is reported here too, yet the bare command goes on without a window and
    // ends with 0.
    const ProgramRun bare = sortie({"--data-dir", data_dir()});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_THAT(bare.err, HasSubstr("cannot open a window"));
    EXPECT_THAT(bare.out, HasSubstr("Save file"));
}

// The plotting module is loaded only for a picture: a command without it runs every other thing,
// and a sweep asked for a picture says what is missing and leaves no empty file.
TEST_F(WindowLaunchTest, APlotWithoutItsModuleIsAClearFailureThatWritesNoPicture) {
    // Only the command itself is copied into this new directory, so no plotting module lies beside
    // it.
    const fs::path alone = temp_ / "alone";
    fs::create_directories(alone);
    fs::copy_file(SORTIE_PROGRAM, alone / "sortie");
    fs::permissions(alone / "sortie", fs::perms::owner_all);
    // The copy no longer sits where the build put the program, so it is told where the scenes are.
    const ScopedEnvironment content("SORTIE_CONTENT_DIR", game::default_scene_dir().c_str());
    const fs::path picture = temp_ / "curve.png";
    const ProgramRun run = run_program(
        (alone / "sortie").string(),
        {"balance", "--levels", "1", "--seeds", "1", "--skill", "0.5", "--plot", picture.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("the plotting module sortie-plot.so is missing"));
    EXPECT_THAT(run.out, HasSubstr("skill"));  // the table is still printed
    EXPECT_FALSE(fs::exists(picture));

    // A module there that the loader refuses is named with the loader's reason.
    std::ofstream(alone / "sortie-plot.so") << "not a library\n";
    const ProgramRun refused = run_program(
        (alone / "sortie").string(),
        {"balance", "--levels", "1", "--seeds", "1", "--skill", "0.5", "--plot", picture.string()});
    EXPECT_EQ(refused.status, 1);
    const std::string beside = (alone / "sortie-plot.so").string();
    EXPECT_THAT(refused.err, HasSubstr(beside + ": "));
    // The file now exists, so its path must be followed by a reason other than "missing".
    EXPECT_THAT(refused.err, ::testing::Not(HasSubstr(beside + ": missing")));
    EXPECT_FALSE(fs::exists(picture));
}

TEST(WindowLaunch, AMissingWindowProgramIsAClearFailure) {
    // The test program has no window beside it, as a command installed without one would not.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_command({"play", "--offscreen", "--frames", "1"}, out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("sortie-window is missing"));
    // /proc/self/exe links to the running executable, so the window program is expected in that
    // directory, whatever the working directory is.
    EXPECT_EQ(window_program().parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace sortie::app
