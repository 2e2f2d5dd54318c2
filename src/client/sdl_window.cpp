#include "client/sdl_window.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "client/client.hpp"

namespace sortie::client {
namespace {

/// Drivers SDL falls back on when no display answers: they draw for nobody, so a window opened
/// through one is a game nobody sees (and one that burns the processor doing it).
bool draws_for_nobody(const char* driver) {
    constexpr std::array<std::string_view, 3> kHeadless{"offscreen", "dummy", "evdev"};
    return driver == nullptr || std::find(kHeadless.begin(), kHeadless.end(),
                                          std::string_view(driver)) != kHeadless.end();
}

/// Whether a GL renderer draws through a rasteriser on the processor (Mesa's llvmpipe, as under
/// Xvfb or a machine without a graphics driver). Such a GL costs far more than SDL's own software
/// renderer for the same frame: a dozen threads of shader code for a few rectangles.
bool rasterises_on_the_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
        std::string_view(info.name).find("opengl") == std::string_view::npos ||
        SDL_GL_GetCurrentContext() == nullptr) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string == nullptr) {
        return false;
    }
    const unsigned char* name = get_string(kGlRenderer);
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(name));
    return text.find("llvmpipe") != std::string_view::npos ||
           text.find("softpipe") != std::string_view::npos ||
           text.find("swrast") != std::string_view::npos ||
           text.find("Software Rasterizer") != std::string_view::npos;
}

}  // namespace

SdlWindow::Session::Session(bool offscreen) {
    if (offscreen) {
        // The dummy driver keeps every pixel in memory and loads no GL stack, so a run needs
        // neither a display nor a graphics library's start-up.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string error = sdl_error();
        if (offscreen) {
            throw std::runtime_error("cannot start SDL's offscreen video: " + error);
        }
        throw WindowUnavailable("cannot open a window: " + error);
    }
    if (!offscreen && draws_for_nobody(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        throw WindowUnavailable(
            "cannot open a window: no display answers (check $DISPLAY or $WAYLAND_DISPLAY)");
    }
    if (TTF_Init() != 0) {
        const std::string error = sdl_error();
        SDL_Quit();
        throw std::runtime_error("cannot start SDL_ttf: " + error);
    }
}

SdlWindow::Session::~Session() {
    TTF_Quit();
    SDL_Quit();
}

SdlWindow::SdlWindow(const WindowSettings& settings)
    : session_(settings.offscreen), offscreen_(settings.offscreen) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_.reset(SDL_CreateWindow("Sortie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(settings.width, 1), std::max(settings.height, 1),
                                   flags));
    if (!window_) {
        if (!offscreen_) {
            throw WindowUnavailable("cannot open the window: " + sdl_error());
        }
        throw std::runtime_error("cannot open the offscreen window: " + sdl_error());
    }
    // The offscreen runs use the software renderer, so their pixels are the same everywhere.
    const Uint32 render_flags =
        offscreen_ ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, render_flags));
    if (renderer_ && !offscreen_ && rasterises_on_the_processor(renderer_.get())) {
        // SDL's own software renderer into the window's shared-memory image is cheaper, and the
        // frame pacer keeps it to the display's rate.
        renderer_.reset();
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer_ && !offscreen_) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer_) {
        throw std::runtime_error("cannot draw in the window: " + sdl_error());
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        synced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    refresh_size();
}

SdlWindow::~SdlWindow() = default;

void SdlWindow::refresh_size() {
    SDL_GetRendererOutputSize(renderer_.get(), &output_width_, &output_height_);
    int window_width = 0;
    int window_height = 0;
    SDL_GetWindowSize(window_.get(), &window_width, &window_height);
    pixels_per_point_x_ =
        window_width > 0 ? static_cast<float>(output_width_) / window_width : 1.0f;
    pixels_per_point_y_ =
        window_height > 0 ? static_cast<float>(output_height_) / window_height : 1.0f;
    mapping_ = CanvasMapping::fit(output_width_, output_height_);
}

engine::Vec2 SdlWindow::canvas_point(float x, float y) const {
    return mapping_.to_canvas(x * pixels_per_point_x_, y * pixels_per_point_y_);
}

SDL_Point SdlWindow::window_point(engine::Vec2 canvas) const {
    const SDL_FPoint pixels = mapping_.to_screen(canvas);
    return {static_cast<int>(std::lround(pixels.x / pixels_per_point_x_)),
            static_cast<int>(std::lround(pixels.y / pixels_per_point_y_))};
}

engine::Vec2 SdlWindow::canvas_motion(int dx, int dy) const {
    const float scale = mapping_.scale > 0.0f ? mapping_.scale : 1.0f;
    return {static_cast<float>(dx) * pixels_per_point_x_ / scale,
            static_cast<float>(dy) * pixels_per_point_y_ / scale};
}

void SdlWindow::set_cursor(bool captured, bool shown, engine::Vec2 at) {
    if (captured != captured_) {
        captured_ = captured;
        // Without a real mouse (the offscreen driver) the request fails; the pointer is then
        // steered by motion alone, the same way.
        SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
        if (!captured && !offscreen_) {
            // The system's cursor comes back where the crosshair was.
            const SDL_Point point = window_point(at);
            SDL_WarpMouseInWindow(window_.get(), point.x, point.y);
        }
    }
    if (shown != shown_) {
        shown_ = shown;
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SdlWindow::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

int SdlWindow::display_rate() const {
    constexpr int kUsualRate = 60;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        return std::clamp(mode.refresh_rate, 24, 360);
    }
    return kUsualRate;
}

}  // namespace sortie::client
