#include "app/command.hpp"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/autoplay_command.hpp"
#include "app/autoplay_options.hpp"
#include "app/balance_command.hpp"
#include "app/check_command.hpp"
#include "app/state_command.hpp"
#include "app/window_launch.hpp"
#include "app/window_protocol.hpp"
#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "game/content_dir.hpp"
#include "game/engine_setup.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/log.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::optional<fs::path> data_dir;
    bool json = false;
    game::LogOutput log;
};

/// Writes a failure that ends the command as an error line on `err` and, when `log_file` can be
/// written, in the log too, so it is found where every other line of the run is.
void report_failure(std::string_view message, std::ostream& err,
                    const std::optional<fs::path>& log_file) {
    err << "[error] " << message << '\n';
    if (!log_file) {
        return;
    }
    try {
        engine::Logger logger;
        logger.enable_memory(false);
        logger.open_file(*log_file);
        logger.error(message);
    } catch (const std::exception&) {
        // The line is on standard error already; a log that cannot be written has no more to say.
    }
}

std::string with_problem(const core::SaveInspection& inspection) {
    return inspection.problem.empty() ? std::string() : " (" + inspection.problem + ")";
}

/// What the start-up did to the save file, judged from the file before and after it.
std::string describe_start_up(const core::SaveInspection& before,
                              const core::SaveInspection& after) {
    const bool written = after.verified == true;
    const std::string not_written = " but it could not be written (see the log)";
    if (!before.exists) {
        return "Save file created: there was none, so a new game was started" +
               (written ? std::string() : not_written) + ".";
    }
    if (before.verified == true) {
        return "Save file loaded: its digest verifies.";
    }
    if (before.record) {
        return "Save file reset: its digest did not match its content, so a new game was started" +
               (written ? std::string() : not_written) + ".";
    }
    if (written) {
        return "Save file reset: it could not be read as a save record" + with_problem(before) +
               "; its contents were kept beside it (see the log) and a new game was started.";
    }
    return "Save file left as it is: it could not be read" + with_problem(before) +
           "; this run used the default progress and saves nothing over it.";
}

int start_up(const Options& options, std::ostream& out, std::ostream& err) {
    const fs::path data_dir = storage::resolve_data_dir(options.data_dir);
    storage::ensure_private_dir(data_dir);
    const fs::path save_path = data_dir / core::kSaveFileName;

    bool session_started = false;
    try {
        const game::EngineRun run;
        const storage::SessionLock lock = game::set_up_engine(run.engine(), data_dir, options.log);
        const core::SaveInspection before = core::SaveLoad::Inspect(save_path);
        frontend::InitializeGame();
        const core::SaveInspection after = core::SaveLoad::Inspect(save_path);
        // Progress that cannot be loaded or kept is a failed start, even though the session
        // could go on from the defaults: the player must hear of it before playing.
        const std::string not_saved = core::SaveLoad::SavingFailure();
        session_started = after.verified == true && not_saved.empty();

        out << "Data directory: " << data_dir.string() << '\n'
            << "Save file: " << save_path.string() << '\n'
            << describe_start_up(before, after) << '\n';
        if (!session_started) {
            run.engine().logger().error(
                "The session did not start: " +
                (not_saved.empty() ? "the save file " + save_path.string() +
                                         " could not be loaded or written (see the lines above)"
                                   : "progress cannot be saved: " + not_saved));
            return 1;
        }
    } catch (const std::exception& error) {
        report_failure(error.what(), err, data_dir / game::kLogFileName);
        return 1;
    }
    return 0;
}

}  // namespace

int run_command(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Sortie, a single-player mission game. With no command it opens the window when a "
        "display is named ($DISPLAY, $WAYLAND_DISPLAY); otherwise it reports the save "
        "file's start-up and lets the bot play levels 1 to 3 headless.",
        "sortie"};
    app.footer(
        "Standard output carries only what a command reports; the game's log lines go to "
        "standard error and to sortie.log in the data directory. Exit status: 0 on success, 1 on "
        "failure, 2 on bad usage. 'sortie COMMAND --help' tells more.");
    app.set_version_flag("--version", std::string("sortie ") + SORTIE_VERSION);
    app.require_subcommand(0, 1);

    // Every command takes --data-dir, given before or after the command word.
    std::string data_dir_flag;
    std::vector<CLI::Option*> data_dir_options;
    const CLI::Validator not_empty(
        [](const std::string& value) {
            return value.empty() ? std::string("the directory must not be empty") : std::string();
        },
        "");
    bool verbose = false;
    const auto add_data_dir_option = [&](CLI::App& command) {
        data_dir_options.push_back(
            command
                .add_option("--data-dir", data_dir_flag,
                            "Where the game keeps its save file, preferences and log (default: "
                            "$SORTIE_DATA_DIR, else $XDG_DATA_HOME/sortie, else "
                            "~/.local/share/sortie)")
                ->type_name("DIR")
                ->check(not_empty));
        command.add_flag("--verbose", verbose,
                         "Show the game's information lines on a terminal too (warnings and "
                         "errors always show; the log file keeps everything)");
        // Every command answers --version, not only the bare program.
        command.set_version_flag("--version", std::string("sortie ") + SORTIE_VERSION);
    };
    add_data_dir_option(app);

    Options options;
    CLI::App* state = app.add_subcommand(
        "state", "Show the save record, whether its digest verifies, and the stored preferences");
    state->add_flag("--json", options.json, "Print the state as JSON");
    add_data_dir_option(*state);

    std::string check_dir;
    CLI::App* check = app.add_subcommand(
        "check",
        "Check the scene files: unknown names and broken references, per-level data the rules "
        "will trip over, and every level played by the bot to a verdict");
    check->footer(
        "The checks run the scenes in a scratch data directory made under $TMPDIR (else "
        "/dev/shm, else /tmp) and removed at the end; a player's save and preferences are never "
        "touched. The report goes "
        "to standard output; with --data-dir it is also added to that directory's sortie.log, and "
        "without it no data directory is written.");
    check->add_option("DIR", check_dir, "The scene directory (default: the shipped scenes)")
        ->type_name("");
    add_data_dir_option(*check);

    AutoplayFlags autoplay_flags;
    CLI::App* autoplay = app.add_subcommand(
        "autoplay", "Play the levels headless with the bot and print a summary per level");
    autoplay_flags.add_to(*autoplay);
    add_data_dir_option(*autoplay);

    BalanceFlags balance_flags;
    CLI::App* balance = add_balance_command(app, balance_flags);
    // The sweep plays in a scratch directory: it takes no data directory.
    balance->set_version_flag("--version", std::string("sortie ") + SORTIE_VERSION);

    // The window's flags are its program's own: every word after "play" goes to it unread.
    CLI::App* play = app.add_subcommand("play", "Play the game in a window (sortie play --help)");
    play->prefix_command();
    play->set_help_flag();

    std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        return app.exit(error, out, err) == 0 ? 0 : 2;
    }
    if (std::any_of(data_dir_options.begin(), data_dir_options.end(),
                    [](const CLI::Option* option) { return option->count() > 0; })) {
        options.data_dir = fs::path(data_dir_flag);
    }
    // Standard output carries only what the command is for; the game's lines go to standard
    // error, and a person at a terminal sees only the ones that need attention.
    const bool err_is_terminal = &err == &std::cerr && isatty(STDERR_FILENO) == 1;
    options.log = game::LogOutput{
        &err, verbose || !err_is_terminal ? engine::LogLevel::info : engine::LogLevel::warning};

    try {
        if (state->parsed()) {
            return run_state(options.data_dir, options.json, out, err);
        }
        if (check->parsed()) {
            return run_check(check_dir.empty() ? game::default_scene_dir() : fs::path(check_dir),
                             options.data_dir, out, err);
        }
        if (autoplay->parsed()) {
            AutoplayOptions autoplay_options;
            if (const auto problem = autoplay_flags.apply(autoplay_options)) {
                err << "sortie autoplay: " << *problem << '\n';
                return 2;
            }
            const fs::path data_dir = storage::resolve_data_dir(options.data_dir);
            storage::ensure_private_dir(data_dir);
            autoplay_options.data_dir = data_dir;
            autoplay_options.progress = err_is_terminal;
            autoplay_options.log = options.log;
            return run_autoplay(autoplay_options, out, err);
        }
        if (balance->parsed()) {
            return run_balance(*balance, balance_flags, out, err, err_is_terminal);
        }
        std::vector<std::string> window_args;
        if (options.data_dir) {
            window_args = {"--data-dir", options.data_dir->string()};
        }
        if (verbose) {
            window_args.emplace_back("--verbose");
        }
        if (play->parsed()) {
            const std::vector<std::string> own = play->remaining();
            window_args.insert(window_args.end(), own.begin(), own.end());
            const int status = run_window_program(window_program(), window_args, err);
            return status == kNoWindowStatus ? 1 : status;
        }
        // With no command: the window where one can open, else the bot plays a few levels.
        if (display_present()) {
            if (const int status = run_window_program(window_program(), window_args, err);
                status != kNoWindowStatus) {
                return status;
            }
        }
        if (const int status = start_up(options, out, err); status != 0) {
            return status;
        }
        return run_without_display(storage::resolve_data_dir(options.data_dir), options.log, out,
                                   err);
    } catch (const std::exception& error) {
        // No usable data directory, so no log to write to.
        report_failure(error.what(), err, std::nullopt);
        return 1;
    }
}

}  // namespace sortie::app
