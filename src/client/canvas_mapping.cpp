/*
 * Converts between the reference canvas and window pixels with one scale and two offsets, so
 * to_canvas undoes to_screen as long as the scale is above zero.
 */
#include "client/canvas_mapping.hpp"

#include <algorithm>

#include "platform/engine/ui.hpp"

namespace sortie::client {

CanvasMapping CanvasMapping::fit(int width, int height) {
    const float w = static_cast<float>(std::max(width, 0));
    const float h = static_cast<float>(std::max(height, 0));
    CanvasMapping mapping;
    // The tighter side sets the scale. A window twice the canvas's width at its height gets scale
    // 1 and side bars of half the canvas's width each.
    mapping.scale =
        std::min(w / engine::kReferenceCanvasSize.x, h / engine::kReferenceCanvasSize.y);
    mapping.offset_x = (w - engine::kReferenceCanvasSize.x * mapping.scale) / 2.0f;
    mapping.offset_y = (h - engine::kReferenceCanvasSize.y * mapping.scale) / 2.0f;
    return mapping;
}

SDL_FRect CanvasMapping::to_screen(engine::Rect rect) const {
    return {offset_x + rect.x * scale, offset_y + rect.y * scale, rect.width * scale,
            rect.height * scale};
}

SDL_FPoint CanvasMapping::to_screen(engine::Vec2 point) const {
    return {offset_x + point.x * scale, offset_y + point.y * scale};
}

engine::Vec2 CanvasMapping::to_canvas(float pixel_x, float pixel_y) const {
    // A window without area has scale 0, which cannot be divided by.
    if (scale <= 0.0f) {
        return {};
    }
    return {(pixel_x - offset_x) / scale, (pixel_y - offset_y) / scale};
}

}  // namespace sortie::client
