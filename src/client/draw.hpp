#pragma once

#include <SDL.h>

#include "platform/engine/math.hpp"

namespace sortie::client {

/// Engine colours (0..1, any value a file set) as 8-bit colours, alpha scaled by `alpha`.
[[nodiscard]] SDL_Color to_sdl(engine::Color color, float alpha = 1.0f);
/// Lighter (factor > 1) or darker (factor < 1), alpha kept.
[[nodiscard]] SDL_Color shaded(SDL_Color color, float factor);

/// Channel by channel product, as a tint acts on a picture.
[[nodiscard]] SDL_Color multiplied(SDL_Color a, SDL_Color b);

void fill_rect(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color color);
/// Shaded from `top` to `bottom`.
void fill_gradient(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color top, SDL_Color bottom);
/// The part of `rect` (or of the disc inside it when `round`) that a hand pivoting on its centre
/// passes over: from `start` radians, clockwise from straight up, through `sweep` radians (below 0
/// anticlockwise). Shaded from `top` to `bottom`.
void fill_sweep(SDL_Renderer* renderer, SDL_FRect rect, bool round, float start, float sweep,
                SDL_Color top, SDL_Color bottom);
void draw_ring(SDL_Renderer* renderer, SDL_FPoint centre, float radius, float thickness,
               SDL_Color color);
void outline_rect(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color color);
void fill_circle(SDL_Renderer* renderer, SDL_FPoint centre, float radius, SDL_Color color);
void draw_line(SDL_Renderer* renderer, SDL_FPoint from, SDL_FPoint to, SDL_Color color);
/// A line `width` pixels thick, fading from `from_color` to `to_color`.
void draw_thick_line(SDL_Renderer* renderer, SDL_FPoint from, SDL_FPoint to, float width,
                     SDL_Color from_color, SDL_Color to_color);
void fill_triangle(SDL_Renderer* renderer, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c,
                   SDL_Color color);

}  // namespace sortie::client
