#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace sortie::app {

/// What `sortie play` was asked for.
struct PlayFlags {
    std::string size = "1280x720";
    bool fullscreen = false;
    bool offscreen = false;
    bool no_sound = false;
    int frames = 0;
    std::string script;
    std::string screenshot;
    std::string scene = "SplashScreen";
    std::string scene_dir;
};

/// Adds the `play` subcommand and its flags.
CLI::App* add_play_command(CLI::App& app, PlayFlags& flags);

/// Opens the window on the game's scenes and plays until the window closes or the game quits.
int run_play(const PlayFlags& flags, const std::optional<std::filesystem::path>& data_dir,
             std::ostream& out, std::ostream& err);

}  // namespace sortie::app
