/*
 * Checks a directory of scene files and returns 0, or 1 when it finds errors. Each file is loaded
 * and its button press lists are checked; one that loads without errors goes on to the design
 * checks and a run of a few frames, and the gameplay scene is also played level by level. Findings
 * are printed at once and collected in a report, which is appended to a log only when a data
 * directory was given. The steps work on one current engine that quiet_engine resets, so their
 * order decides which scene is loaded at each point.
 */
#include "app/check_command.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "app/check_levels.hpp"
#include "app/check_play.hpp"
#include "app/scratch_dir.hpp"
#include "core/game_manager.hpp"
#include "frontend/scenes.hpp"
#include "game/engine_setup.hpp"
#include "game/game_components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/ui.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

// Compared with a file's name without its extension, so GamePlay.json is the file treated as the
// gameplay scene.
constexpr std::string_view kGameplayScene = "GamePlay";
/// Enough for every component's first run and the first repeating calls.
constexpr int kDryRunFrames = 3;

/// The handlers a component names, and the argument each takes.
class HandlerList : public engine::FieldsIgnoringAll {
  public:
    // Maps a handler's name to the position of its kind in the Handler variant, which
    // argument_fits compares with the position of an argument.
    std::map<std::string, std::size_t, std::less<>> handlers;

  protected:
    void on_handler(std::string_view name, engine::Handler operation) override {
        handlers.emplace(std::string(name), operation.index());
    }
};

// The table must follow the order of alternatives in HandlerArgument; at() throws if a new
// alternative has no name here.
std::string_view argument_kind(const engine::HandlerArgument& argument) {
    constexpr std::array<std::string_view, 5> kinds{"no argument", "an int", "a float", "a bool",
                                                    "a string"};
    return kinds.at(argument.index());
}

// Relies on Handler and HandlerArgument listing their kinds in the same order. A float handler (2)
// accepts an int argument (1), but an int handler does not accept a float.
bool argument_fits(std::size_t handler_kind, const engine::HandlerArgument& argument) {
    if (handler_kind == 2) {  // a float handler also takes a whole number
        return std::holds_alternative<float>(argument) ||
               std::holds_alternative<std::int32_t>(argument);
    }
    return handler_kind == argument.index();
}

/// A press list entry that would fail when pressed is a broken reference of the file.
void check_press_lists(const engine::SceneObject& object, const std::string& file,
                       std::vector<engine::ContentError>& errors) {
    for (const engine::Button* button : object.get_components<engine::Button>()) {
        for (std::size_t i = 0; i < button->on_press.size(); ++i) {
            const engine::PressEntry& entry = button->on_press[i];
            const std::string field = "Button.on_press[" + std::to_string(i) + "]";
            // Ties each message to the file, the object holding the button and the entry's
            // position, for instance Button.on_press[0] for the first entry.
            const auto report = [&](std::string message) {
                errors.push_back({file, object.path(), field, std::move(message)});
            };
            const engine::SceneObject* target = entry.target.get();
            if (target == nullptr) {
                report("no target object is set");
                continue;
            }
            // Without a component the entry addresses the target object itself, and set_active is
            // the one call allowed on it.
            if (entry.component.empty()) {
                if (entry.method != "set_active" || !std::holds_alternative<bool>(entry.argument)) {
                    report("an entry without a component can only call set_active with a bool");
                }
                continue;
            }
            engine::Component* component = target->get_component_by_type_name(entry.component);
            if (component == nullptr) {
                // Built up in steps: GCC 12 misreads the one-expression form (-Wrestrict).
                std::string message(1, '"');
                message += target->path();
                message += "\" has no ";
                message += entry.component;
                report(std::move(message));
                continue;
            }
            // The component reports its own handlers through describe, so the check follows what
            // the component declares and needs no separate list here.
            HandlerList list;
            component->describe(list);
            const auto handler = list.handlers.find(entry.method);
            if (handler == list.handlers.end()) {
                report(entry.component + " has no handler \"" + entry.method + "\"");
            } else if (!argument_fits(handler->second, entry.argument)) {
                report(entry.component + "." + entry.method + " does not take " +
                       std::string(argument_kind(entry.argument)));
            }
        }
    }
    // Descends into the children, so calling this on each root covers the whole scene.
    for (const engine::SceneObject* child : object.children()) {
        check_press_lists(*child, file, errors);
    }
}

/// The report's gap lines, appended to the player's log file. A log that cannot be written is
/// said once and does not change the verdict: the report itself went to standard output.
void write_to_log_file(engine::Engine& engine, const fs::path& data_dir,
                       const std::vector<engine::LogRecord>& report, std::ostream& err) {
    // With nothing to report, neither the directory nor the log file is touched.
    if (report.empty()) {
        return;
    }
    try {
        storage::ensure_private_dir(data_dir);
        const fs::path log_file = data_dir / game::kLogFileName;
        storage::create_private_file(log_file);
        // The lines have already been printed by run_check, so the logger must not repeat them on
        // standard error.
        engine::EngineHost(engine).logger().enable_standard_error(false);
        engine::EngineHost(engine).logger().enable_memory(false);
        engine::EngineHost(engine).logger().open_file(log_file);
        for (const engine::LogRecord& record : report) {
            engine.logger().write(record.level, record.text);
        }
        engine::EngineHost(engine).logger().close_file();
    } catch (const std::exception& error) {
        err << "sortie check: the report was not written to the log: " << error.what() << '\n';
    }
}

// Resets the engine, so scenes and log records of the previous step do not leak into the next one.
// Log lines go to memory, where dry_run collects them, and not to standard error. References to
// objects of the earlier scene must not be used after this call.
engine::Engine& quiet_engine(const fs::path& data_dir) {
    engine::Engine& engine = engine::Engine::reset();
    engine::EngineHost(engine).logger().enable_standard_error(false);
    engine::EngineHost(engine).logger().enable_memory(true);
    engine::EngineHost(engine).set_data_path(data_dir);
    return engine;
}

/// Content errors of one file, from the loader and from its press lists.
std::vector<engine::ContentError> load_errors(const fs::path& file,
                                              const engine::ComponentRegistry& registry,
                                              const fs::path& data_dir) {
    // The scene stays loaded in the engine on return, and run_check depends on that when it calls
    // check_design next.
    engine::Engine& engine = quiet_engine(data_dir);
    std::vector<engine::ContentError> errors = engine::load_scene_file(engine, file, registry);
    for (const engine::SceneObject* root : engine.roots()) {
        check_press_lists(*root, file.string(), errors);
    }
    return errors;
}

// One distinct warning or error line, however often and in however many levels it was written.
struct GapLine {
    engine::LogLevel level;
    std::string text;
    std::vector<std::int32_t> levels;  ///< Gameplay levels that wrote it; empty elsewhere.
    std::string objects;               ///< The objects whose component wrote it, when known.
};

/// The objects holding the component a line names at its start ("LevelManager: ..."), so a
/// designer knows where to look.
std::string objects_named_by(const engine::Engine& engine, std::string_view text) {
    // "LevelManager: no target" gives the type name LevelManager. A line without ": ", or one that
    // starts with it, names no component and gets no objects.
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos || colon == 0) {
        return "";
    }
    const std::string_view type = text.substr(0, colon);
    std::string paths;
    engine.for_each_object(true, [&](engine::SceneObject& object) {
        if (object.get_component_by_type_name(type) != nullptr) {
            paths += (paths.empty() ? "" : ", ") + object.path();
        }
        return true;
    });
    return paths;
}

// Merges lines of equal severity and text into one entry and drops info lines. The objects are
// looked up only when a line first appears, so the engine passed in must hold the scene that the
// line is about.
void keep_gap(std::vector<GapLine>& gaps, const engine::Engine& engine, std::int32_t level,
              const engine::LogRecord& record) {
    if (record.level == engine::LogLevel::info) {
        return;
    }
    const auto same = std::find_if(gaps.begin(), gaps.end(), [&](const GapLine& gap) {
        return gap.level == record.level && gap.text == record.text;
    });
    GapLine& gap = same != gaps.end()
                       ? *same
                       : gaps.emplace_back(GapLine{
                             record.level, record.text, {}, objects_named_by(engine, record.text)});
    if (level > 0 && (gap.levels.empty() || gap.levels.back() != level)) {
        gap.levels.push_back(level);
    }
}

/// Runs the scene for a few frames and keeps every warning and error line it writes.
void dry_run(const fs::path& file, const engine::ComponentRegistry& registry,
             const fs::path& data_dir, std::int32_t level, std::vector<GapLine>& gaps) {
    engine::Engine& engine = quiet_engine(data_dir);
    // Scenes that the run loads by name come from the directory being checked.
    engine::EngineHost(engine).scenes().set_source(
        std::make_shared<engine::SceneFileSource>(file.parent_path(), registry));
    if (level > 0) {
        // Set after the reset and before the load, so that the scene starts as this level.
        core::GameManager::Instance().CurrentLevel = level;
    }
    // The file loaded cleanly, so nothing comes back here.
    (void)engine::load_scene_file(engine, file, registry);
    engine.run_frames(kDryRunFrames);
    // The records are read before another quiet_engine call resets the engine.
    for (const engine::LogRecord& record : engine.logger().records()) {
        keep_gap(gaps, engine, level, record);
    }
}

/// Whether a finding's "level 7" or "levels 7-20" takes in `level`.
bool names_level(std::string_view where, std::int32_t level) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (where.starts_with("level ")) {
        where.remove_prefix(6);
    } else if (where.starts_with("levels ")) {
        where.remove_prefix(7);
    } else {
        return false;
    }
    // For "levels 7-20" the first number stops at the dash and the second is read after it, so
    // level 12 is inside. "level 7" has no dash and covers 7 to 7. Text after the numbers is
    // ignored.
    const char* end = where.data() + where.size();
    auto [next, error] = std::from_chars(where.data(), end, first);
    if (error != std::errc()) {
        return false;
    }
    last = first;
    if (next != end && *next == '-') {
        // On a failed read from_chars leaves last as it was, so the range shrinks to the first
        // level.
        std::from_chars(next + 1, end, last);
    }
    return first <= level && level <= last;
}

/// " (levels 1-3, 7)", or nothing when the line came in every level tried.
std::string level_list(const std::vector<std::int32_t>& levels, std::int32_t levels_tried) {
    if (levels.empty() || std::cmp_equal(levels.size(), levels_tried)) {
        return "";
    }
    std::string text;
    for (std::size_t i = 0; i < levels.size();) {
        std::size_t end = i;
        // Extends end over consecutive numbers. For 1, 2, 3, 7 it goes from index 0 to 2 and
        // writes "1-3", then the outer loop goes on at index 3 and writes "7".
        while (end + 1 < levels.size() && levels[end + 1] == levels[end] + 1) {
            ++end;
        }
        text += (i == 0 ? "" : ", ") + std::to_string(levels[i]) +
                (end > i ? "-" + std::to_string(levels[end]) : "");
        i = end + 1;
    }
    return (levels.size() == 1 ? " (level " : " (levels ") + text + ")";
}

}  // namespace

int run_check(const fs::path& scene_dir, const std::optional<fs::path>& data_dir, std::ostream& out,
              std::ostream& err) {
    std::error_code error;
    if (!fs::is_directory(scene_dir, error)) {
        err << "sortie check: " << scene_dir.string() << " is not a directory\n";
        return 1;
    }
    std::vector<fs::path> files;
    // Looks at the directory itself and not below it; subdirectories and files with another
    // extension are left out.
    for (const fs::directory_entry& entry : fs::directory_iterator(scene_dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting makes the report repeatable and fixes the order in
    // which the files add to the design facts.
    std::sort(files.begin(), files.end());

    const engine::ComponentRegistry registry = game::game_component_registry();
    // Loads, dry runs and plays use this path as their data directory, which keeps them apart from
    // the directory the caller named.
    const ScratchDir scratch("sortie-check");
    std::size_t content_errors = 0;
    std::size_t design_errors = 0;
    std::size_t error_lines = 0;
    std::size_t warning_lines = 0;
    std::vector<engine::LogRecord> report;
    // Prints a line and keeps it for the log. The caller adds to the matching error count itself.
    const auto say = [&](engine::LogLevel level, const std::string& line) {
        out << line << '\n';
        report.push_back({level, line});
    };

    // Each scene the game can load by name needs a file, and a missing one counts as a content
    // error. The remaining files are still checked.
    for (const std::string_view scene : engine::EnumNames<frontend::Scenes>::names) {
        const fs::path expected = scene_dir / (std::string(scene) + ".json");
        if (std::find(files.begin(), files.end(), expected) == files.end()) {
            say(engine::LogLevel::error, expected.string() +
                                             ": missing: the game loads the scene \"" +
                                             std::string(scene) + "\"");
            ++content_errors;
        }
    }

    // Carried through every file and read by check_design_across after the loop, so it must live
    // outside the loop.
    DesignFacts facts;
    for (const fs::path& file : files) {
        const std::vector<engine::ContentError> errors =
            load_errors(file, registry, scratch.path());
        for (const engine::ContentError& content_error : errors) {
            say(engine::LogLevel::error, engine::to_string(content_error));
        }
        content_errors += errors.size();
        if (!errors.empty()) {
            continue;  // a file that does not load as written says nothing useful when run
        }
        // The file is still loaded from the content check.
        const std::optional<std::int32_t> levels_before = facts.levels;
        const std::vector<DesignFinding> findings = check_design(engine::Engine::current(), facts);
        std::vector<std::int32_t> levels_found;
        for (const DesignFinding& finding : findings) {
            say(engine::LogLevel::error,
                file.string() + ": " + finding.where + ": " + finding.what);
            ++design_errors;
        }
        const bool gameplay = file.stem() == kGameplayScene;
        // The level count is taken only if this file's design check changed it. With 20 levels
        // found, the scene is dry run 20 times and played up to 20 times; with none found, it is
        // dry run once as level 1 and not played.
        const std::int32_t levels =
            gameplay && facts.levels != levels_before ? facts.levels.value_or(0) : 0;

        std::vector<GapLine> gaps;
        // The gameplay scene becomes a different level on each start, so it is tried as every one.
        const std::int32_t levels_tried = gameplay ? std::max(levels, 1) : 0;
        if (gameplay) {
            for (std::int32_t level = 1; level <= levels_tried; ++level) {
                dry_run(file, registry, scratch.path(), level, gaps);
            }
            // A level with a mistake found above is not played: its fault is known already.
            std::vector<std::pair<std::int32_t, engine::LogRecord>> played;
            for (std::int32_t level = 1; level <= levels; ++level) {
                // Findings name their levels in text, so names_level reads the range back: a
                // finding at "levels 7-20" skips the play of levels 7 to 20.
                if (std::ranges::any_of(findings, [&](const DesignFinding& finding) {
                        return names_level(finding.where, level);
                    })) {
                    continue;
                }
                LevelPlay play = play_level(scene_dir, scratch.path(), level);
                if (play.finding) {
                    say(engine::LogLevel::error,
                        file.string() + ": " + play.finding->where + ": " + play.finding->what);
                    ++design_errors;
                }
                // Held back with their level number until all plays are over, because naming the
                // objects needs the gameplay scene loaded.
                for (engine::LogRecord& line : play.lines) {
                    played.emplace_back(level, std::move(line));
                }
            }
            // keep_gap looks up objects in the engine it is given, so the gameplay scene is loaded
            // afresh, without running it, before the held lines are merged.
            engine::Engine& names = quiet_engine(scratch.path());
            (void)engine::load_scene_file(names, file, registry);
            for (const auto& [level, line] : played) {
                keep_gap(gaps, names, level, line);
            }
        } else {
            // Level 0 means the scene has no level: dry_run leaves CurrentLevel alone and keep_gap
            // records no level.
            dry_run(file, registry, scratch.path(), 0, gaps);
        }
        // Each merged line counts once, even if it came from many levels. A single error line
        // makes the whole check fail, while warnings are only counted.
        for (const GapLine& gap : gaps) {
            const std::string where = file.string() + level_list(gap.levels, levels_tried) +
                                      (gap.objects.empty() ? "" : ": " + gap.objects);
            out << where << ": [" << engine::log_level_name(gap.level) << "] " << gap.text << '\n';
            (gap.level == engine::LogLevel::error ? error_lines : warning_lines) += 1;
            // The printed line shows the severity in brackets; the report keeps it as the record's
            // level instead, for the logger to use.
            report.push_back({gap.level, where + ": " + gap.text});
        }
    }
    // Compares facts from different files, so it can run only after all of them have been visited.
    for (const DesignFinding& finding : check_design_across(facts)) {
        say(engine::LogLevel::error, (scene_dir / "LevelSelection.json").string() + ": " +
                                         finding.where + ": " + finding.what);
        ++design_errors;
    }
    // Drops the last scene, so the log is written from a fresh engine.
    engine::Engine& engine = engine::Engine::reset();
    // Only a data directory the command was given is written to.
    if (data_dir) {
        write_to_log_file(engine, *data_dir, report, err);
    }

    const bool failed = content_errors > 0 || design_errors > 0 || error_lines > 0;
    // Adds the plural "s" unless the number is exactly 1: "1 scene file", but "0 scene files".
    const auto count = [](std::size_t n, std::string_view what) {
        return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
    };
    out << "Checked " << count(files.size(), "scene file") << " in " << scene_dir.string() << ": "
        << count(content_errors, "content error") << ", "
        << count(design_errors, "level design error") << ", " << count(error_lines, "error line")
        << ", " << count(warning_lines, "warning line") << ".\n";
    return failed ? 1 : 0;
}

}  // namespace sortie::app
