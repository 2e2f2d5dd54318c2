/*
 * Turns engine colours into SDL's 8-bit ones, tints and blends them, and draws flat or shaded
 * shapes on an SDL renderer. The colour helpers clamp or round each channel. Straight fills go
 * through fill_rect, gradients being stacked bands of it, while circles, rings, sweeps and thick
 * lines are built as triangles for SDL_RenderGeometry. A shape sets the blend mode it needs just
 * before drawing and does not put the old one back, so callers cannot count on the renderer's draw
 * state afterwards.
 */
#include "client/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace sortie::client {
namespace {

Uint8 channel(float value) {
    // NaN fails the comparison and counts as 0.
    const float clamped = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    // Rounds to the nearest step instead of cutting off: 0.5 gives 127.5 and so 128. The clamp
    // above keeps the result within a Uint8.
    return static_cast<Uint8>(std::lround(clamped * 255.0f));
}

// Works in float so that a falling channel gives a negative difference: 200 to 100 at 0.25 is 175.
// Needs t within 0..1, which the colour overload below ensures.
Uint8 mix(Uint8 a, Uint8 b, float t) {
    return static_cast<Uint8>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
}

SDL_Color mix(SDL_Color a, SDL_Color b, float t) {
    // Callers work t out from a position, and rounding can put it a hair outside 0..1; unclamped,
    // a channel could then leave the range of a Uint8.
    t = std::clamp(t, 0.0f, 1.0f);
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t)};
}

}  // namespace

// The extra alpha multiplies the colour's own before clamping, so 0.5 faded by 0.5 ends as 64 of
// 255.
SDL_Color to_sdl(engine::Color color, float alpha) {
    return {channel(color.r), channel(color.g), channel(color.b), channel(color.a * alpha)};
}

// A factor above 1 brightens until a channel stops at 255: 200 at 1.5 would be 300. Alpha is left
// alone, so shading does not change how see-through a colour is.
SDL_Color shaded(SDL_Color color, float factor) {
    const auto scale = [factor](Uint8 value) {
        return static_cast<Uint8>(std::clamp(std::lround(value * factor), 0L, 255L));
    };
    return {scale(color.r), scale(color.g), scale(color.b), color.a};
}

SDL_Color multiplied(SDL_Color a, SDL_Color b) {
    const auto product = [](Uint8 x, Uint8 y) {
        // Adding 127 before the division rounds to nearest, and 255 leaves the other value
        // unchanged: 255 * 80 + 127 over 255 is 80.
        return static_cast<Uint8>((static_cast<unsigned>(x) * y + 127U) / 255U);
    };
    return {product(a.r, b.r), product(a.g, b.g), product(a.b, b.b), product(a.a, b.a)};
}

void fill_gradient(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color top, SDL_Color bottom) {
    if (top.a == 0 && bottom.a == 0) {
        return;
    }
    if (top.r == bottom.r && top.g == bottom.g && top.b == bottom.b && top.a == bottom.a) {
        fill_rect(renderer, rect, top);
        return;
    }
    // Bands of plain colour: the software renderer fills rectangles far faster than it
    // rasterises shaded triangles, and at this many bands no step shows.
    constexpr int kBands = 24;
    for (int band = 0; band < kBands; ++band) {
        // Takes the colour at the band's middle, so the first band is at about 0.02 and the last
        // at about 0.98.
        const float t = (static_cast<float>(band) + 0.5f) / kBands;
        const float y0 = rect.y + rect.h * static_cast<float>(band) / kBands;
        const float y1 = rect.y + rect.h * static_cast<float>(band + 1) / kBands;
        // One band's lower edge is the next one's upper edge, floored the same way, so no row is
        // left out or blended twice. In a rectangle lower than 24 pixels some bands come out zero
        // high.
        fill_rect(renderer, {rect.x, std::floor(y0), rect.w, std::floor(y1) - std::floor(y0)},
                  mix(top, bottom, t));
    }
}

// Fills the part of a rectangle, or of the circle that fits in it, that a clock hand passes over.
// Angles are in radians from straight up; a positive sweep runs clockwise, a negative one the
// other way. The area is a triangle fan around the centre.
void fill_sweep(SDL_Renderer* renderer, SDL_FRect rect, bool round, float start, float sweep,
                SDL_Color top, SDL_Color bottom) {
    // The negated comparisons also turn away NaN sizes, and a sweep of zero would divide by zero
    // further down.
    if ((top.a == 0 && bottom.a == 0) || !(rect.w > 0.0f) || !(rect.h > 0.0f) ||
        !std::isfinite(start) || !std::isfinite(sweep) || sweep == 0.0f) {
        return;
    }
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    // More than a full turn would lay triangles over each other and blend translucent colours
    // twice.
    sweep = std::clamp(sweep, -kTurn, kTurn);
    const float half_w = rect.w / 2.0f;
    const float half_h = rect.h / 2.0f;
    const SDL_FPoint centre{rect.x + half_w, rect.y + half_h};
    const float radius = std::min(half_w, half_h);

    // Where the hand meets the edge at each step: a few degrees apart, and at every corner the
    // sweep passes, so the straight sides stay straight and the corners sharp.
    constexpr float kStep = kTurn / 72.0f;
    // Rounds up so that no step is wider than 5 degrees: a sweep of 92 degrees takes 19 steps.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / kStep)));
    std::vector<float> progress;
    // Room for steps + 1 points and up to four corners.
    progress.reserve(static_cast<std::size_t>(steps) + 5);
    for (int i = 0; i <= steps; ++i) {
        progress.push_back(static_cast<float>(i) / static_cast<float>(steps));
    }
    if (!round) {
        for (const SDL_FPoint corner : {SDL_FPoint{half_w, -half_h},
                                        {half_w, half_h},
                                        {-half_w, half_h},
                                        {-half_w, -half_h}}) {
            // The angle from the start to the corner, measured in the direction of the sweep,
            // hence the sign change below.
            float angle = std::atan2(corner.x, -corner.y) - start;
            if (sweep < 0.0f) {
                angle = -angle;
            }
            // The first fmod can leave a negative angle; adding a turn and wrapping again brings
            // it into one turn from zero.
            angle = std::fmod(std::fmod(angle, kTurn) + kTurn, kTurn);
            const float share = angle / std::abs(sweep);
            // For a square swept half a turn from the top, the corners lie at shares 0.25, 0.75,
            // 1.25 and 1.75, so the first two are added. Shares 0 and 1 are in the list already.
            if (share > 0.0f && share < 1.0f) {
                progress.push_back(share);
            }
        }
        // The fan joins neighbouring points, so the corners must stand in sweep order or triangles
        // would fold over each other.
        std::sort(progress.begin(), progress.end());
    }

    const auto shade_at = [&](float y) { return mix(top, bottom, (y - rect.y) / rect.h); };
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(progress.size() + 1);
    vertices.push_back({centre, shade_at(centre.y), {0.0f, 0.0f}});
    for (const float share : progress) {
        const float angle = start + sweep * share;
        const float dx = std::sin(angle);
        const float dy = -std::cos(angle);
        float reach = radius;
        if (!round) {
            // The hand ends at whichever side it meets first. With halves of 40 and 30 at 45
            // degrees, the sides are about 56.6 and 42.4 away, so it stops at 42.4. A direction
            // nearly parallel to a side counts as not meeting it, which avoids dividing by almost
            // zero.
            reach = std::min(std::abs(dx) > 1e-6f ? half_w / std::abs(dx) : HUGE_VALF,
                             std::abs(dy) > 1e-6f ? half_h / std::abs(dy) : HUGE_VALF);
        }
        const SDL_FPoint edge{centre.x + dx * reach, centre.y + dy * reach};
        vertices.push_back({edge, shade_at(edge.y), {0.0f, 0.0f}});
    }
    std::vector<int> indices;
    indices.reserve((vertices.size() - 2) * 3);
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
        indices.insert(indices.end(), {0, i, i + 1});
    }
    // Geometry without a texture uses the renderer's draw blend mode, which an opaque fill_rect
    // may have left at none.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

void draw_ring(SDL_Renderer* renderer, SDL_FPoint centre, float radius, float thickness,
               SDL_Color color) {
    if (color.a == 0 || !(radius > 0.0f) || !(thickness > 0.0f)) {
        return;
    }
    constexpr int kSegments = 32;
    // The radius is the outer edge and the thickness grows inwards; one as large as the radius
    // fills the whole disc.
    const float inner = std::max(0.0f, radius - thickness);
    std::array<SDL_Vertex, kSegments * 2> vertices{};
    std::array<int, kSegments * 6> indices{};
    for (int i = 0; i < kSegments; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        vertices[i * 2] = {{centre.x + radius * c, centre.y + radius * s}, color, {0.0f, 0.0f}};
        vertices[i * 2 + 1] = {{centre.x + inner * c, centre.y + inner * s}, color, {0.0f, 0.0f}};
        // Even vertices are on the outer edge, odd ones on the inner. The last segment wraps to
        // vertices 0 and 1, closing the ring.
        const int next = (i + 1) % kSegments;
        const std::array<int, 6> quad{i * 2,    i * 2 + 1, next * 2,
                                      next * 2, i * 2 + 1, next * 2 + 1};
        std::copy(quad.begin(), quad.end(), indices.begin() + i * 6);
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

void fill_rect(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color color) {
    if (color.a == 0) {
        return;
    }
    // Opaque fills skip blending, which the software renderer does pixel by pixel.
    SDL_SetRenderDrawBlendMode(renderer, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer, &rect);
}

void outline_rect(SDL_Renderer* renderer, SDL_FRect rect, SDL_Color color) {
    if (color.a == 0) {
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderDrawRectF(renderer, &rect);
}

void fill_circle(SDL_Renderer* renderer, SDL_FPoint centre, float radius, SDL_Color color) {
    if (color.a == 0 || !(radius > 0.0f)) {
        return;
    }
    constexpr int kSegments = 24;
    std::array<SDL_Vertex, kSegments + 1> vertices{};
    std::array<int, kSegments * 3> indices{};
    vertices[0] = {centre, color, {0.0f, 0.0f}};
    for (int i = 0; i < kSegments; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kSegments;
        vertices[i + 1] = {
            {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)},
            color,
            {0.0f, 0.0f}};
        indices[i * 3] = 0;
        indices[i * 3 + 1] = i + 1;
        // Rim vertices are 1 to 24 around the centre at 0; the last triangle, with i at 23, wraps
        // back to 1.
        indices[i * 3 + 2] = (i + 1) % kSegments + 1;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
}

void draw_line(SDL_Renderer* renderer, SDL_FPoint from, SDL_FPoint to, SDL_Color color) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderDrawLineF(renderer, from.x, from.y, to.x, to.y);
}

void draw_thick_line(SDL_Renderer* renderer, SDL_FPoint from, SDL_FPoint to, float width,
                     SDL_Color from_color, SDL_Color to_color) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and dividing by it below would give NaN corners.
    if (!(length > 0.0f) || !(width > 0.0f)) {
        return;
    }
    // Half the width at right angles to the line: from (0, 0) to (10, 0) at width 4 the corners
    // lie 2 above and 2 below. The ends are cut flat at the two points.
    const float nx = -dy / length * width / 2.0f;
    const float ny = dx / length * width / 2.0f;
    const std::array<SDL_Vertex, 4> corners{
        SDL_Vertex{{from.x + nx, from.y + ny}, from_color, {}},
        SDL_Vertex{{from.x - nx, from.y - ny}, from_color, {}},
        SDL_Vertex{{to.x - nx, to.y - ny}, to_color, {}},
        SDL_Vertex{{to.x + nx, to.y + ny}, to_color, {}},
    };
    // Both triangles share the diagonal from 0 to 2, which works because the corners are listed
    // around the outline.
    constexpr std::array<int, 6> kTwoTriangles{0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer, nullptr, corners.data(), static_cast<int>(corners.size()),
                       kTwoTriangles.data(), static_cast<int>(kTwoTriangles.size()));
}

void fill_triangle(SDL_Renderer* renderer, SDL_FPoint a, SDL_FPoint b, SDL_FPoint c,
                   SDL_Color color) {
    const std::array<SDL_Vertex, 3> corners{SDL_Vertex{a, color, {}}, SDL_Vertex{b, color, {}},
                                            SDL_Vertex{c, color, {}}};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // Without an index list SDL takes the vertices in order, three to a triangle.
    SDL_RenderGeometry(renderer, nullptr, corners.data(), 3, nullptr, 0);
}

}  // namespace sortie::client
