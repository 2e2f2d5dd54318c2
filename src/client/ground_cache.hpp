#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "client/sdl.hpp"
#include "client/sprite_painter.hpp"

namespace sortie::client {

/// The level's ground and scenery drawn once into a picture a little larger than the screen, then
/// copied each frame at the camera's offset: they never move, and drawing them tile by tile costs
/// more than the rest of the frame. The picture is drawn again when the camera has moved past its
/// margin or the ground, the scale or the screen changed.
class GroundCache {
  public:
    /// Screen pixels the picture reaches past the screen on every side.
    static constexpr float kMargin = 256.0f;

    using Draw = std::function<void(const WorldCamera& camera, SDL_FRect area)>;

    /// Shows the ground for `camera` over `screen`. `ground` names what is drawn (picture and
    /// place); `draw` paints it for a camera into an area. False when the renderer cannot keep a
    /// picture; the caller then draws the ground itself.
    bool paint(SDL_Renderer* renderer, const WorldCamera& camera, SDL_FRect screen,
               std::uint64_t ground, const Draw& draw);
    /// How often the picture was drawn, for tests.
    [[nodiscard]] int redraws() const { return redraws_; }

  private:
    [[nodiscard]] SDL_FRect placed(const WorldCamera& camera) const;

    TexturePtr texture_;
    WorldCamera drawn_for_;
    SDL_FRect screen_{};
    std::uint64_t ground_ = 0;
    int width_ = 0;
    int height_ = 0;
    int redraws_ = 0;
    bool failed_ = false;
};

}  // namespace sortie::client
