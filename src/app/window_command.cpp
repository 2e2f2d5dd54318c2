/*
 * Turns the words of the command line into a game window and an exit status. run_window parses
 * them into WindowFlags and calls play, which checks the size and the scene, prepares the data
 * directory, sets up the engine and runs the client until it ends. Both checks come before the
 * data directory is prepared, so a mistyped size or scene ends the run early. Exceptions from play
 * are caught in run_window and become a message and a status.
 */
#include "app/window_command.hpp"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/window_protocol.hpp"
#include "client/client.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "game/content_dir.hpp"
#include "game/engine_setup.hpp"
#include "game/game_components.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/data_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

constexpr int kLargestSide = 16384;

/// "1280x720" as a width and a height, each 1..16384.
std::optional<std::pair<int, int>> parse_size(const std::string& text) {
    // Splits at the first "x", so in "1x2x3" the second part is "2x3", whose parse stops short of
    // the end and is refused.
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts no leading space or plus sign and reports overflow as an error. For
    // "1280x720" the first call must stop exactly at the cross, index 4, and the second at the
    // end; comparing the pointers is what refuses "1280x720p".
    const auto first = std::from_chars(begin, begin + cross, width);
    const auto second = std::from_chars(begin + cross + 1, end, height);
    if (first.ec != std::errc() || first.ptr != begin + cross || second.ec != std::errc() ||
        second.ptr != end || width < 1 || height < 1 || width > kLargestSide ||
        height > kLargestSide) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

/// What the window was asked for.
struct WindowFlags {
    std::string size = "1280x720";
    bool fullscreen = false;
    bool offscreen = false;
    bool no_sound = false;
    int frames = 0;
    std::string script;
    std::string screenshot;
    std::string scene = "SplashScreen";
    std::string scene_dir;
    // Empty when the option was not given, which leaves the choice to resolve_data_dir.
    std::optional<fs::path> data_dir;
    bool verbose = false;
};

// CLI11 keeps references to these variables and fills them during parse, so flags and data_dir
// must outlive the parsing in run_window.
void add_window_flags(CLI::App& play, WindowFlags& flags, std::string& data_dir) {
    play.add_option("--size", flags.size, "Window size in points (default: 1280x720)")
        ->type_name("WxH");
    play.add_flag("--fullscreen", flags.fullscreen, "Start in full screen (F11 switches)");
    play.add_flag("--offscreen", flags.offscreen,
                  "Draw without a display, at a fixed 60 frames a second of game time");
    play.add_flag("--no-sound", flags.no_sound, "Open no sound device");
    play.add_option("--frames", flags.frames, "Stop after N frames (default: 0, never)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber.description(""));
    play.add_option("--script", flags.script, "Input events to give the window, frame by frame")
        ->type_name("FILE");
    play.add_option("--screenshot", flags.screenshot, "Write the last frame as a PNG file")
        ->type_name("FILE");
    std::string scenes;
    // Built from the names of the enum, so the help follows when a scene is added.
    for (const std::string_view name : engine::EnumNames<frontend::Scenes>::names) {
        scenes += (scenes.empty() ? "" : ", ") + std::string(name);
    }
    play.add_option("--scene", flags.scene,
                    "The scene to start in: " + scenes + " (default: SplashScreen)")
        ->type_name("NAME");
    play.add_option("--scene-dir", flags.scene_dir,
                    "Play the scene files in DIR instead of the shipped ones")
        ->type_name("DIR");
    play.add_option("--data-dir", data_dir,
                    "Where the game keeps its save file, preferences and log (default: "
                    "$SORTIE_DATA_DIR, else $XDG_DATA_HOME/sortie, else ~/.local/share/sortie)")
        ->type_name("DIR")
        ->multi_option_policy(
            CLI::MultiOptionPolicy::TakeLast)  // `sortie --data-dir A play --data-dir B`
        ->check(CLI::Validator(
            [](const std::string& value) {
                // A CLI11 validator reports success with an empty string and failure with the
                // message.
                return value.empty() ? std::string("the directory must not be empty")
                                     : std::string();
            },
            ""));
    play.add_flag("--verbose", flags.verbose,
                  "Show the game's information lines on a terminal too (warnings and errors "
                  "always show; the log file keeps everything)");
    play.set_version_flag("--version", std::string("sortie ") + SORTIE_VERSION);
}

// Returns 2 for a malformed size and 1 for an unknown scene or unsaved progress; other failures
// leave as exceptions.
int play(const WindowFlags& flags, std::ostream& out, std::ostream& err) {
    const std::optional<std::pair<int, int>> size = parse_size(flags.size);
    if (!size) {
        err << "sortie play: --size takes a width and a height such as 1280x720\n";
        return 2;
    }
    client::ClientOptions options;
    options.width = size->first;
    options.height = size->second;
    options.fullscreen = flags.fullscreen;
    options.offscreen = flags.offscreen;
    options.sound = !flags.no_sound;
    options.frames = flags.frames;
    options.screenshot = flags.screenshot;
    options.first_scene = flags.scene;
    if (!flags.script.empty()) {
        options.script = client::read_input_script(flags.script);
    }

    const fs::path scene_dir =
        flags.scene_dir.empty() ? game::default_scene_dir() : fs::path(flags.scene_dir);
    auto scenes =
        std::make_shared<engine::SceneFileSource>(scene_dir, game::game_component_registry());
    // Has to come before scenes is moved into the engine below, after which the pointer is null.
    if (!scenes->has(flags.scene)) {
        err << "sortie play: there is no scene \"" << flags.scene << "\" in " << scene_dir.string()
            << '\n';
        return 1;
    }

    const fs::path data = storage::resolve_data_dir(flags.data_dir);
    // set_up_engine is given this directory next, so it has to be in place by now.
    storage::ensure_private_dir(data);
    // Declared before the lock and the window, so it is destroyed after them; the window works on
    // its engine to the end.
    const game::EngineRun run;
    // A person at a terminal sees only the lines that need attention.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    // Held in a named variable for the rest of the function. The window is declared later and so
    // is gone before the lock is released. Information lines are shown with --verbose or when the
    // error stream is redirected; on a plain terminal the level starts at warning.
    const storage::SessionLock lock = game::set_up_engine(
        run.engine(), data,
        game::LogOutput{&std::cerr, flags.verbose || !terminal ? engine::LogLevel::info
                                                               : engine::LogLevel::warning});
    // The source must be in place before the client runs, since the first scene is loaded from it.
    engine::EngineHost(run.engine()).scenes().set_source(std::move(scenes));

    client::Client window(run.engine(), std::move(options));
    const int frames = window.run();
    if (flags.offscreen) {
        out << "Ran " << frames << " frames; the last scene was \""
            << run.engine().active_scene_name() << "\".\n";
    }
    // Asked after the run, so a session that otherwise ended well still returns 1 when progress
    // could not be saved.
    if (const std::string not_saved = core::SaveLoad::SavingFailure(); !not_saved.empty()) {
        err << "[error] Progress was not being saved: " << not_saved << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

// Takes the words by value because they are reversed in place and then consumed by the parser.
int run_window(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "The Sortie window: the game for a person to play. `sortie play` runs this program "
        "with its own arguments.",
        std::string(kWindowProgramName)};
    WindowFlags flags;
    std::string data_dir;
    add_window_flags(app, flags, data_dir);
    std::reverse(args.begin(), args.end());  // CLI11 takes the words last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& error) {
        // Help and version requests also arrive as a ParseError, with exit code 0; the other codes
        // CLI11 uses are all folded into 2.
        return app.exit(error, out, err) == 0 ? 0 : 2;
    }
    // Counting the option separates "not given" from a given value, which the plain string alone
    // would not show.
    if (app.count("--data-dir") > 0) {
        flags.data_dir = fs::path(data_dir);
    }
    try {
        return play(flags, out, err);
    } catch (const client::WindowUnavailable& error) {
        // Given its own status so that the caller can tell a missing display from a failed game.
        err << "sortie play: " << error.what() << '\n';
        return kNoWindowStatus;
    } catch (const std::exception& error) {
        err << "sortie play: " << error.what() << '\n';
        return 1;
    }
}

}  // namespace sortie::app
