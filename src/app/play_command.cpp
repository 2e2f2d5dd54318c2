/*
 * Declares the flags of the window command and runs it. CLI11 writes the parsed words into a
 * PlayFlags that the caller owns, and run_play turns them into client options. The size, the input
 * script and the starting scene are dealt with before the data directory is touched; then the
 * engine is set up on that directory, given the scenes and handed to the client. A bad size gives
 * status 2 and a missing scene 1, while exceptions pass to the caller.
 */
#include "app/play_command.hpp"

#include <charconv>
#include <memory>

#include "app/content_dir.hpp"
#include "app/engine_setup.hpp"
#include "app/game_components.hpp"
#include "client/client.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/storage/data_dir.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

constexpr int kLargestSide = 16384;

/// "1280x720" as a width and a height, each 1..16384.
std::optional<std::pair<int, int>> parse_size(const std::string& text) {
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Each number must use up its whole part: the first has to stop exactly at the 'x', the second
    // at the end of the text. "1280x720" passes, while "1280 x720", "1280x720p" and "x720" are
    // refused. A value too large for an int comes back as an error, so it never reaches the range
    // test.
    const auto first = std::from_chars(begin, begin + cross, width);
    const auto second = std::from_chars(begin + cross + 1, end, height);
    if (first.ec != std::errc() || first.ptr != begin + cross || second.ec != std::errc() ||
        second.ptr != end || width < 1 || height < 1 || width > kLargestSide ||
        height > kLargestSide) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

}  // namespace

// The options keep references to the members of `flags`, so that object must outlive the parsing.
// The defaults shown in the help are the values it holds during this call.
CLI::App* add_play_command(CLI::App& app, PlayFlags& flags) {
    CLI::App* play = app.add_subcommand("play", "Play the game in a window");
    play->add_option("--size", flags.size, "Window size in points")
        ->type_name("WxH")
        ->capture_default_str();
    play->add_flag("--fullscreen", flags.fullscreen, "Start in full screen (F11 switches)");
    play->add_flag("--offscreen", flags.offscreen,
                   "Draw without a display, at a fixed 60 frames a second of game time");
    play->add_flag("--no-sound", flags.no_sound, "Open no sound device");
    play->add_option("--frames", flags.frames, "Stop after this many frames (0: never)")
        ->check(CLI::NonNegativeNumber);
    play->add_option("--script", flags.script, "Input events to give the window, frame by frame")
        ->type_name("FILE");
    play->add_option("--screenshot", flags.screenshot, "Write the last frame as a PNG file")
        ->type_name("FILE");
    play->add_option("--scene", flags.scene, "The scene to start in")->capture_default_str();
    play->add_option("--scene-dir", flags.scene_dir, "Where the scene files are")->type_name("DIR");
    return play;
}

int run_play(const PlayFlags& flags, const std::optional<fs::path>& data_dir, std::ostream& out,
             std::ostream& err) {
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
        flags.scene_dir.empty() ? default_scene_dir() : fs::path(flags.scene_dir);
    auto scenes = std::make_shared<engine::SceneFileSource>(scene_dir, game_component_registry());
    // Tested before the data directory is made, so a mistyped scene name does not create one.
    if (!scenes->has(flags.scene)) {
        err << "sortie play: there is no scene \"" << flags.scene << "\" in " << scene_dir.string()
            << '\n';
        return 1;
    }

    const fs::path data = storage::resolve_data_dir(data_dir);
    storage::ensure_private_dir(data);
    // Declared before the window that uses its engine, so the window is destroyed first.
    const EngineRun run;
    set_up_engine(run.engine(), data);
    // The pointer is moved away here, so any look-up through `scenes` has to come earlier.
    run.engine().scenes().set_source(std::move(scenes));

    client::Client window(run.engine(), std::move(options));
    const int frames = window.run();
    if (flags.offscreen) {
        out << "Ran " << frames << " frames; the last scene was \""
            << run.engine().active_scene_name() << "\".\n";
    }
    return 0;
}

}  // namespace sortie::app
