#include "app/command.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include <unistd.h>

#include "app/autoplay_command.hpp"
#include "app/autoplay_options.hpp"
#include "app/check_command.hpp"
#include "app/notification_report.hpp"
#include "app/window_launch.hpp"
#include "app/window_protocol.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "game/content_dir.hpp"
#include "game/engine_setup.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/log.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/json.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

struct Options {
    std::optional<fs::path> data_dir;
    bool json = false;
};

// Paths on Linux are bytes; a JSON report must still be valid UTF-8.
std::string render_report(const storage::Json& report) {
    return report.dump(4, ' ', false, storage::Json::error_handler_t::replace);
}

/// Writes a failure that ends the command as an error line on `err` and, when `log_file` can be
/// written, in the log too, so it is found where every other line of the run is.
void report_failure(std::string_view message, std::ostream& err,
                    const std::optional<fs::path>& log_file) {
    err << "[error] " << message << '\n';
    if (!log_file) {
        return;
    }
    try {
        storage::create_private_file(*log_file);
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
        game::set_up_engine(run.engine(), data_dir);
        const core::SaveInspection before = core::SaveLoad::Inspect(save_path);
        frontend::InitializeGame();
        const core::SaveInspection after = core::SaveLoad::Inspect(save_path);
        // Progress that cannot be loaded or kept is a failed start, even though the session
        // could go on from the defaults: the player must hear of it before playing.
        session_started = after.verified == true;

        out << "Data directory: " << data_dir.string() << '\n'
            << "Save file: " << save_path.string() << '\n'
            << describe_start_up(before, after) << '\n';
        if (!session_started) {
            run.engine().logger().error("The session did not start: the save file " +
                                        save_path.string() +
                                        " could not be loaded or written (see the lines above)");
            return 1;
        }
    } catch (const std::exception& error) {
        report_failure(error.what(), err, data_dir / game::kLogFileName);
        return 1;
    }
    return 0;
}

struct PreferenceReport {
    std::string key;
    storage::Json value;
    bool stored = false;
};

storage::Json preference_json(const storage::PreferenceValue& value) {
    return std::visit([](const auto& held) { return storage::Json(held); }, value);
}

/// Every known key as a read returns it, then the other stored keys in key order.
std::vector<PreferenceReport> read_preferences(const storage::PreferenceStore* store) {
    std::vector<PreferenceReport> report;
    std::set<std::string, std::less<>> known;
    for (const core::KnownPreference& preference : core::known_preferences()) {
        known.insert(preference.key);
        const bool stored = store != nullptr && store->has_key(preference.key);
        const std::int32_t value = store != nullptr
                                       ? store->get_int(preference.key, preference.read_default)
                                       : preference.read_default;
        report.push_back({preference.key, value, stored});
    }
    if (store != nullptr) {
        for (const storage::PreferenceEntry& entry : store->entries()) {
            if (!known.contains(entry.key)) {
                report.push_back({entry.key, preference_json(entry.value), true});
            }
        }
    }
    return report;
}

/// What `state` found about the files, beyond their contents.
struct StateFindings {
    /// Each one means the next run will fail; `state` then exits 1.
    std::vector<std::string> problems;
    bool preference_file_found = false;
    /// Set when the preference file is there but not a readable store; the next run keeps it
    /// aside and starts afresh.
    std::string unreadable_preferences;
};

/// Why the next run could not use `data_dir`, if it could not: the start-up creates it (and its
/// missing parents) and writes files into it.
std::optional<std::string> data_dir_problem(const fs::path& data_dir) {
    fs::path probe = data_dir.has_filename() ? data_dir : data_dir.parent_path();
    bool is_the_directory = true;
    for (;;) {
        struct stat info {};
        if (::stat(probe.c_str(), &info) == 0) {
            const std::string where = is_the_directory
                                          ? "the data directory " + data_dir.string()
                                          : "the data directory " + data_dir.string() +
                                                " cannot be created: " + probe.string();
            if (!S_ISDIR(info.st_mode)) {
                return where + " is not a directory";
            }
            if (::access(probe.c_str(), W_OK | X_OK) != 0) {
                return where + " cannot be written (" + std::strerror(errno) + ")";
            }
            return std::nullopt;
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            return "the data directory " + data_dir.string() + " cannot be looked at (" +
                   std::strerror(errno) + ")";
        }
        if (!probe.has_parent_path() || probe.parent_path() == probe) {
            return std::nullopt;  // a relative path: created below the working directory
        }
        probe = probe.parent_path();
        is_the_directory = false;
    }
}

void print_state_json(const fs::path& data_dir, const core::SaveInspection& save,
                      const std::vector<PreferenceReport>& preferences,
                      const StateFindings& findings, std::ostream& out) {
    storage::Json save_json = storage::Json::object();
    save_json["path"] = save.path.string();
    save_json["verified"] = save.verified ? storage::Json(*save.verified) : storage::Json(nullptr);
    save_json["record"] = save.record ? *save.record : storage::Json(nullptr);
    if (!save.problem.empty()) {
        save_json["problem"] = save.problem;
    }
    storage::Json preferences_json = storage::Json::object();
    for (const PreferenceReport& preference : preferences) {
        preferences_json[preference.key] = preference.value;
    }
    storage::Json report = storage::Json::object();
    report["data_dir"] = data_dir.string();
    report["save"] = std::move(save_json);
    report["preferences"] = std::move(preferences_json);
    report["notifications"] = notifications_json(data_dir);
    if (!findings.unreadable_preferences.empty()) {
        report["preferences_unreadable"] = findings.unreadable_preferences;
    }
    if (!findings.problems.empty()) {
        report["problems"] = findings.problems;
    }
    out << render_report(report) << '\n';
}

void print_state_text(const fs::path& data_dir, const core::SaveInspection& save,
                      const std::vector<PreferenceReport>& preferences,
                      const StateFindings& findings, std::ostream& out) {
    out << "Data directory: " << data_dir.string() << '\n' << "Save file: " << save.path.string();
    if (!save.exists) {
        out << (findings.problems.empty() ? " (none yet; the next run starts a new game)\n"
                                          : " (none yet)\n");
    } else if (save.blocked) {
        out << " (cannot be read; the next run cannot load progress)\n";
    } else if (save.verified == true) {
        out << " (digest verifies)\n";
    } else if (!save.record) {
        out << " (cannot be read as a save record)\n";
    } else {
        out << " (digest does NOT verify; the next run resets this progress)\n";
    }
    if (!save.problem.empty()) {
        out << "  problem: " << save.problem << '\n';
    }
    if (save.record) {
        for (const auto& [name, value] : save.record->items()) {
            out << "  " << name << ": " << render_report(value) << '\n';
        }
    }
    if (!findings.unreadable_preferences.empty()) {
        out << "Preferences (the file is unreadable: " << findings.unreadable_preferences
            << "; the next run keeps it aside and starts with fresh preferences):\n";
    } else {
        out << "Preferences" << (findings.preference_file_found ? "" : " (no preference file yet)")
            << ":\n";
    }
    for (const PreferenceReport& preference : preferences) {
        out << "  " << preference.key << ": " << render_report(preference.value)
            << (preference.stored ? "" : " (not stored)") << '\n';
    }
    print_notifications(data_dir, out);
}

// Reads only: creates, changes and logs nothing. Exits 1 when the next run would fail; files
// the next run repairs by itself (a modified or unreadable save, an unreadable preference file)
// are reported and exit 0.
int show_state(const Options& options, std::ostream& out, std::ostream& err) {
    const fs::path data_dir = storage::resolve_data_dir(options.data_dir);
    StateFindings findings;
    if (auto problem = data_dir_problem(data_dir)) {
        findings.problems.push_back(*problem + "; the next run cannot start");
    }
    const core::SaveInspection save = core::SaveLoad::Inspect(data_dir / core::kSaveFileName);
    if (save.blocked) {
        findings.problems.push_back("the save file " + save.path.string() + " cannot be read (" +
                                    save.problem + "); the next run cannot load progress");
    }

    const fs::path preference_file = data_dir / game::kPreferenceFileName;
    std::optional<storage::PreferenceStore> store;
    std::error_code ec;
    const auto preference_status = fs::symlink_status(preference_file, ec);
    if (fs::exists(preference_status)) {
        findings.preference_file_found = true;
        try {
            if (!fs::is_regular_file(fs::status(preference_file, ec))) {
                throw storage::StorageError("'" + preference_file.string() +
                                            "' is not a regular file");
            }
            store.emplace(storage::PreferenceStore::open_read_only(preference_file));
            store->set_error_reporter(
                [&err](const std::string& message) { err << "[error] " << message << '\n'; });
        } catch (const storage::UnreadableStore& unreadable) {
            findings.unreadable_preferences = unreadable.reason();
        } catch (const std::exception& error) {
            findings.problems.push_back(std::string(error.what()) + "; the next run cannot start");
        }
    }
    const std::vector<PreferenceReport> preferences = read_preferences(store ? &*store : nullptr);

    if (options.json) {
        print_state_json(data_dir, save, preferences, findings, out);
    } else {
        print_state_text(data_dir, save, preferences, findings, out);
    }
    for (const std::string& problem : findings.problems) {
        err << "[error] " << problem << '\n';
    }
    return findings.problems.empty() ? 0 : 1;
}

}  // namespace

int run_command(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{"Sortie, a single-player mission game. With no command it sets up the session.",
                 "sortie"};
    app.set_version_flag("--version", std::string("sortie ") + SORTIE_VERSION);
    app.require_subcommand(0, 1);

    // Every command takes --data-dir, given before or after the command word.
    std::string data_dir_flag;
    std::vector<CLI::Option*> data_dir_options;
    const CLI::Validator not_empty(
        [](const std::string& value) {
            return value.empty() ? std::string("the directory must not be empty") : std::string();
        },
        "DIR");
    const auto add_data_dir_option = [&](CLI::App& command) {
        data_dir_options.push_back(
            command
                .add_option("--data-dir", data_dir_flag,
                            "Where the game keeps its save file, preferences and log")
                ->type_name("DIR")
                ->check(not_empty));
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
        "check", "Check the scene files: unknown names, broken references and designer gaps");
    check->add_option("DIR", check_dir, "The scene directory (default: the shipped scenes)");
    add_data_dir_option(*check);

    AutoplayFlags autoplay_flags;
    CLI::App* autoplay = app.add_subcommand(
        "autoplay", "Play the levels headless with the bot and print a summary per level");
    autoplay_flags.add_to(*autoplay);
    add_data_dir_option(*autoplay);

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

    try {
        if (state->parsed()) {
            return show_state(options, out, err);
        }
        if (check->parsed()) {
            return run_check(check_dir.empty() ? game::default_scene_dir() : fs::path(check_dir),
                             storage::resolve_data_dir(options.data_dir), out, err);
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
            autoplay_options.progress = isatty(STDERR_FILENO) == 1;
            return run_autoplay(autoplay_options, out, err);
        }
        std::vector<std::string> window_args;
        if (options.data_dir) {
            window_args = {"--data-dir", options.data_dir->string()};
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
        return run_without_display(storage::resolve_data_dir(options.data_dir), out, err);
    } catch (const std::exception& error) {
        // No usable data directory, so no log to write to.
        report_failure(error.what(), err, std::nullopt);
        return 1;
    }
}

}  // namespace sortie::app
