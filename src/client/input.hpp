#pragma once

#include "client/controls.hpp"
#include "client/input_script.hpp"
#include "client/sdl_window.hpp"

namespace sortie::client {

/// What this frame's events asked of the window.
struct InputOutcome {
    bool quit = false;
    bool toggle_fullscreen = false;
    bool screenshot = false;
};

/// The window's input: SDL's events (mouse, keys, touch) turned into canvas points and keys for
/// the controls, and script lines turned into SDL events, so scripted input takes exactly the
/// road a person's does.
class WindowInput {
  public:
    WindowInput(const engine::Engine& engine, SdlWindow& window, WindowControls& controls)
        : engine_(engine), window_(window), controls_(controls) {}

    /// Queues `event` for the next poll, as a script line without its frame number gives it.
    void give(const ScriptEvent& event);
    /// Hands every event waiting to the controls.
    [[nodiscard]] InputOutcome poll(bool cursor_captured);

  private:
    void push_mouse(Uint32 type, engine::Vec2 canvas);
    void push_key(Uint32 type, const std::string& name);
    void push_touch(Uint32 type, engine::Vec2 canvas);

    const engine::Engine& engine_;
    SdlWindow& window_;
    WindowControls& controls_;
};

}  // namespace sortie::client
