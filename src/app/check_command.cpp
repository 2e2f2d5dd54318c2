#include "app/check_command.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/game_manager.hpp"
#include "frontend/scenes.hpp"
#include "game/engine_setup.hpp"
#include "game/game_components.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/ui.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGameplayScene = "GamePlay";
/// The gameplay scene becomes a different level on each start, so it is tried as every one.
constexpr std::int32_t kLevelsToTry = 20;
/// Enough for every component's first run and the first repeating calls.
constexpr int kDryRunFrames = 3;

/// A scratch data directory for the dry runs, so checking never touches a player's save.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "sortie-check-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch directory under " +
                                     fs::temp_directory_path().string());
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

/// The handlers a component names, and the argument each takes.
class HandlerList : public engine::FieldsIgnoringAll {
  public:
    std::map<std::string, std::size_t, std::less<>> handlers;

  protected:
    void on_handler(std::string_view name, engine::Handler operation) override {
        handlers.emplace(std::string(name), operation.index());
    }
};

std::string_view argument_kind(const engine::HandlerArgument& argument) {
    constexpr std::array<std::string_view, 5> kinds{"no argument", "an int", "a float", "a bool",
                                                    "a string"};
    return kinds.at(argument.index());
}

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
            const auto report = [&](std::string message) {
                errors.push_back({file, object.path(), field, std::move(message)});
            };
            const engine::SceneObject* target = entry.target.get();
            if (target == nullptr) {
                report("no target object is set");
                continue;
            }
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
    for (const engine::SceneObject* child : object.children()) {
        check_press_lists(*child, file, errors);
    }
}

/// The report's gap lines, appended to the player's log file. A log that cannot be written is
/// said once and does not change the verdict: the report itself went to standard output.
void write_to_log_file(engine::Engine& engine, const fs::path& data_dir,
                       const std::vector<engine::LogRecord>& report, std::ostream& err) {
    if (report.empty()) {
        return;
    }
    try {
        storage::ensure_private_dir(data_dir);
        const fs::path log_file = data_dir / game::kLogFileName;
        storage::create_private_file(log_file);
        engine.logger().enable_standard_error(false);
        engine.logger().enable_memory(false);
        engine.logger().open_file(log_file);
        for (const engine::LogRecord& record : report) {
            engine.logger().write(record.level, record.text);
        }
        engine.logger().close_file();
    } catch (const std::exception& error) {
        err << "sortie check: the report was not written to the log: " << error.what() << '\n';
    }
}

engine::Engine& quiet_engine(const fs::path& data_dir) {
    engine::Engine& engine = engine::Engine::reset();
    engine.logger().enable_standard_error(false);
    engine.logger().enable_memory(true);
    engine.application().data_path = data_dir;
    return engine;
}

/// Content errors of one file, from the loader and from its press lists.
std::vector<engine::ContentError> load_errors(const fs::path& file,
                                              const engine::ComponentRegistry& registry,
                                              const fs::path& data_dir) {
    engine::Engine& engine = quiet_engine(data_dir);
    std::vector<engine::ContentError> errors = engine::load_scene_file(engine, file, registry);
    for (const engine::SceneObject* root : engine.roots()) {
        check_press_lists(*root, file.string(), errors);
    }
    return errors;
}

struct GapLine {
    engine::LogLevel level;
    std::string text;
    std::vector<std::int32_t> levels;  ///< Gameplay levels that wrote it; empty elsewhere.
};

/// Runs the scene for a few frames and keeps every warning and error line it writes.
void dry_run(const fs::path& file, const engine::ComponentRegistry& registry,
             const fs::path& data_dir, std::int32_t level, std::vector<GapLine>& gaps) {
    engine::Engine& engine = quiet_engine(data_dir);
    engine.scenes().set_source(
        std::make_shared<engine::SceneFileSource>(file.parent_path(), registry));
    if (level > 0) {
        core::GameManager::Instance().CurrentLevel = level;
    }
    // The file loaded cleanly, so nothing comes back here.
    (void)engine::load_scene_file(engine, file, registry);
    engine.run_frames(kDryRunFrames);
    for (const engine::LogRecord& record : engine.logger().records()) {
        if (record.level == engine::LogLevel::info) {
            continue;
        }
        const auto same = std::find_if(gaps.begin(), gaps.end(), [&](const GapLine& gap) {
            return gap.level == record.level && gap.text == record.text;
        });
        GapLine& gap =
            same != gaps.end() ? *same : gaps.emplace_back(GapLine{record.level, record.text, {}});
        if (level > 0 && (gap.levels.empty() || gap.levels.back() != level)) {
            gap.levels.push_back(level);
        }
    }
}

std::string level_list(const std::vector<std::int32_t>& levels) {
    if (levels.empty() || levels.size() == static_cast<std::size_t>(kLevelsToTry)) {
        return "";
    }
    std::string text = levels.size() == 1 ? " (level " : " (levels ";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(levels[i]);
    }
    return text + ")";
}

}  // namespace

int run_check(const fs::path& scene_dir, const fs::path& data_dir, std::ostream& out,
              std::ostream& err) {
    std::error_code error;
    if (!fs::is_directory(scene_dir, error)) {
        err << "sortie check: " << scene_dir.string() << " is not a directory\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(scene_dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());

    const engine::ComponentRegistry registry = game::game_component_registry();
    const ScratchDir scratch;
    std::size_t content_errors = 0;
    std::size_t error_lines = 0;
    std::size_t warning_lines = 0;
    std::vector<engine::LogRecord> report;

    for (const std::string_view scene : engine::EnumNames<frontend::Scenes>::names) {
        const fs::path expected = scene_dir / (std::string(scene) + ".json");
        if (std::find(files.begin(), files.end(), expected) == files.end()) {
            out << expected.string() << ": missing: the game loads the scene \"" << scene << "\"\n";
            ++content_errors;
        }
    }

    for (const fs::path& file : files) {
        const std::vector<engine::ContentError> errors =
            load_errors(file, registry, scratch.path());
        for (const engine::ContentError& content_error : errors) {
            out << engine::to_string(content_error) << '\n';
        }
        content_errors += errors.size();
        if (!errors.empty()) {
            continue;  // a file that does not load as written says nothing useful when run
        }
        std::vector<GapLine> gaps;
        if (file.stem() == kGameplayScene) {
            for (std::int32_t level = 1; level <= kLevelsToTry; ++level) {
                dry_run(file, registry, scratch.path(), level, gaps);
            }
        } else {
            dry_run(file, registry, scratch.path(), 0, gaps);
        }
        for (const GapLine& gap : gaps) {
            out << file.string() << level_list(gap.levels) << ": ["
                << engine::log_level_name(gap.level) << "] " << gap.text << '\n';
            (gap.level == engine::LogLevel::error ? error_lines : warning_lines) += 1;
            report.push_back({gap.level, file.string() + level_list(gap.levels) + ": " + gap.text});
        }
    }
    engine::Engine& engine = engine::Engine::reset();
    write_to_log_file(engine, data_dir, report, err);

    const bool failed = content_errors > 0 || error_lines > 0;
    out << "Checked " << files.size() << " scene file" << (files.size() == 1 ? "" : "s") << " in "
        << scene_dir.string() << ": " << content_errors << " content error"
        << (content_errors == 1 ? "" : "s") << ", " << error_lines << " error line"
        << (error_lines == 1 ? "" : "s") << ", " << warning_lines << " warning line"
        << (warning_lines == 1 ? "" : "s") << ".\n";
    return failed ? 1 : 0;
}

}  // namespace sortie::app
