#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "client/canvas_mapping.hpp"
#include "client/sdl.hpp"
#include "platform/engine/math.hpp"

namespace sortie::client {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    /// SDL's dummy video driver: every pixel in memory, no display, the software renderer.
    bool offscreen = false;
    bool fullscreen = false;
};

/// SDL's video, the window and its renderer, and where the reference canvas sits in it. Every
/// call that depends on the platform's windowing goes through here.
class SdlWindow {
  public:
    /// Throws WindowUnavailable (client.hpp) when no display can show a window, for one that is
    /// not there and for one SDL only pretends to draw to; std::runtime_error for the rest.
    explicit SdlWindow(const WindowSettings& settings);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    [[nodiscard]] SDL_Renderer* renderer() const { return renderer_.get(); }
    [[nodiscard]] SDL_Window* window() const { return window_.get(); }
    [[nodiscard]] bool offscreen() const { return offscreen_; }

    /// Reads the output's size afresh; call once a frame before mapping points.
    void refresh_size();
    [[nodiscard]] int output_width() const { return output_width_; }
    [[nodiscard]] int output_height() const { return output_height_; }
    [[nodiscard]] const CanvasMapping& mapping() const { return mapping_; }

    /// Window points (what mouse events carry) to reference-canvas units, and back.
    [[nodiscard]] engine::Vec2 canvas_point(float x, float y) const;
    [[nodiscard]] SDL_Point window_point(engine::Vec2 canvas) const;
    /// A captured mouse's motion (window points) as canvas units.
    [[nodiscard]] engine::Vec2 canvas_motion(int dx, int dy) const;

    /// The system's cursor: `captured` holds it in the window with relative motion; `shown`
    /// draws it. Letting go puts it back at `at`.
    void set_cursor(bool captured, bool shown, engine::Vec2 at);
    void toggle_fullscreen();
    /// Frames a second the window's display shows, 60 when it does not say.
    [[nodiscard]] int display_rate() const;
    /// Whether presenting waits for the display by itself.
    [[nodiscard]] bool synced() const { return synced_; }

  private:
    struct Session {
        explicit Session(bool offscreen);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
    };

    Session session_;
    bool offscreen_;
    WindowPtr window_;
    RendererPtr renderer_;
    bool synced_ = false;
    bool captured_ = false;
    bool shown_ = true;
    int output_width_ = 0;
    int output_height_ = 0;
    float pixels_per_point_x_ = 1.0f;
    float pixels_per_point_y_ = 1.0f;
    CanvasMapping mapping_;
};

}  // namespace sortie::client
