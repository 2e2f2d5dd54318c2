#include "app/command.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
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
#include "app/content_dir.hpp"
#include "app/engine_setup.hpp"
#include "app/notification_report.hpp"
#include "app/play_command.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "platform/engine/engine.hpp"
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

int start_up(const Options& options, std::ostream& out) {
    const fs::path data_dir = storage::resolve_data_dir(options.data_dir);
    storage::ensure_private_dir(data_dir);
    const fs::path save_path = data_dir / core::kSaveFileName;

    const EngineRun run;
    set_up_engine(run.engine(), data_dir);
    const core::SaveInspection before = core::SaveLoad::Inspect(save_path);
    frontend::InitializeGame();
    const core::SaveInspection after = core::SaveLoad::Inspect(save_path);

    out << "Data directory: " << data_dir.string() << '\n'
        << "Save file: " << save_path.string() << '\n'
        << describe_start_up(before, after) << '\n';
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

void print_state_json(const fs::path& data_dir, const core::SaveInspection& save,
                      const std::vector<PreferenceReport>& preferences, std::ostream& out) {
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
    out << render_report(report) << '\n';
}

void print_state_text(const fs::path& data_dir, const core::SaveInspection& save,
                      const std::vector<PreferenceReport>& preferences, bool preference_file_found,
                      std::ostream& out) {
    out << "Data directory: " << data_dir.string() << '\n' << "Save file: " << save.path.string();
    if (!save.exists) {
        out << " (none yet; the next run starts a new game)\n";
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
    out << "Preferences" << (preference_file_found ? "" : " (no preference file yet)") << ":\n";
    for (const PreferenceReport& preference : preferences) {
        out << "  " << preference.key << ": " << render_report(preference.value)
            << (preference.stored ? "" : " (not stored)") << '\n';
    }
    print_notifications(data_dir, out);
}

// Reads only: creates no directory and no file, and logs nothing.
int show_state(const Options& options, std::ostream& out, std::ostream& err) {
    const fs::path data_dir = storage::resolve_data_dir(options.data_dir);
    const core::SaveInspection save = core::SaveLoad::Inspect(data_dir / core::kSaveFileName);

    const fs::path preference_file = data_dir / kPreferenceFileName;
    std::optional<storage::PreferenceStore> store;
    if (storage::file_exists(preference_file)) {
        store.emplace(storage::PreferenceStore::open_read_only(preference_file));
        store->set_error_reporter(
            [&err](const std::string& message) { err << "sortie state: " << message << '\n'; });
    }
    const std::vector<PreferenceReport> preferences = read_preferences(store ? &*store : nullptr);

    if (options.json) {
        print_state_json(data_dir, save, preferences, out);
    } else {
        print_state_text(data_dir, save, preferences, store.has_value(), out);
    }
    return 0;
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
    const auto add_data_dir_option = [&](CLI::App& command) {
        data_dir_options.push_back(
            command
                .add_option("--data-dir", data_dir_flag,
                            "Where the game keeps its save file, preferences and log")
                ->type_name("DIR"));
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

    PlayFlags play_flags;
    CLI::App* play = add_play_command(app, play_flags);
    add_data_dir_option(*play);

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
            return run_check(check_dir.empty() ? default_scene_dir() : fs::path(check_dir), out,
                             err);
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
        if (play->parsed()) {
            return run_play(play_flags, options.data_dir, out, err);
        }
        // With no command: the window where one can open, else the bot plays a few levels.
        if (display_present()) {
            return run_play(play_flags, options.data_dir, out, err);
        }
        if (const int status = start_up(options, out); status != 0) {
            return status;
        }
        return run_without_display(storage::resolve_data_dir(options.data_dir), out, err);
    } catch (const std::exception& error) {
        err << "sortie: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace sortie::app
