#pragma once

#include <SDL.h>

#include "platform/engine/math.hpp"

namespace sortie::client {

/// Places the reference canvas in the window: scaled evenly to fit, centred, with bars where the
/// window's shape differs. Mouse points go back through the same mapping, so a press lands on
/// what is drawn under it at any window size.
struct CanvasMapping {
    float scale = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;

    /// For an output of `width` × `height` pixels. A degenerate size maps everything to a point.
    [[nodiscard]] static CanvasMapping fit(int width, int height);

    [[nodiscard]] SDL_FRect to_screen(engine::Rect rect) const;
    [[nodiscard]] SDL_FPoint to_screen(engine::Vec2 point) const;
    [[nodiscard]] engine::Vec2 to_canvas(float pixel_x, float pixel_y) const;
};

}  // namespace sortie::client
