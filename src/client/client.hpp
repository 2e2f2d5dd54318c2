#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/input_script.hpp"
#include "client/png.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

struct ClientOptions {
    int width = 1280;
    int height = 720;
    /// No display needed: SDL's offscreen video driver, no sound device, and a fixed frame step so
    /// every run is the same.
    bool offscreen = false;
    bool fullscreen = false;
    bool sound = true;
    /// Stops after this many frames; 0 runs until the window closes or the game quits.
    int frames = 0;
    std::vector<ScriptEvent> script;
    /// Written after the last frame when set.
    std::filesystem::path screenshot;
    /// Loaded before the first frame when set.
    std::string first_scene;
    /// Empty for the DejaVu font from the system.
    std::filesystem::path font_file;
    /// The world's pictures; empty for default_art_dir().
    std::filesystem::path art_dir;
};

/// No window could be opened: no display reachable, or one that refuses the window. Offscreen runs
/// never throw it.
class WindowUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What the window does with the system's cursor.
struct CursorState {
    bool shown = true;
    /// Held by the window, moving by relative motion.
    bool captured = false;
};

/// The game in an SDL2 window: draws what the engine holds, turns mouse, keyboard and touch into
/// presses and the kit's controls, and plays the sounds the game starts. It changes no rule of the
/// game; everything it does goes through presses and the kit's own controls.
class Client {
  public:
    /// Throws WindowUnavailable when no window can be opened, std::runtime_error when anything else
    /// the window needs (SDL, a renderer, the font) cannot be had.
    Client(engine::Engine& engine, ClientOptions options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// One frame: input, the engine's step, drawing, sound. False once the window closed, the game
    /// asked to quit, a script said quit or the frame count is reached.
    bool frame();
    /// Frames until done, one per display refresh outside the offscreen mode, then the final
    /// screenshot. Returns the number of frames run; in the browser the page drives the frames and
    /// this does not return.
    int run();

    /// Input for the next frame, as a script line without its frame number would give it.
    void give(const ScriptEvent& event);

    /// What the last frame drew.
    [[nodiscard]] Picture capture() const;
    [[nodiscard]] int frames_run() const;
    [[nodiscard]] CursorState cursor() const;
    /// The texts the last frame drew, in byte order, each once.
    [[nodiscard]] std::vector<std::string> texts_shown() const;
    /// How many times the level's ground picture has been drawn since the window opened.
    [[nodiscard]] int ground_redraws() const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

/// The font the window uses when none is given: $SORTIE_FONT, else the DejaVu Sans file found when
/// the program was configured, else the one fontconfig knows. Throws std::runtime_error, saying how
/// to get one, when there is none.
[[nodiscard]] std::filesystem::path default_font_file();

}  // namespace sortie::client
