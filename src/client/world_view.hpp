#pragma once

#include <SDL.h>

#include <optional>

#include "client/canvas_mapping.hpp"
#include "client/ground_cache.hpp"
#include "client/sprite_painter.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::kits {
class ShooterPlayer;
}

namespace sortie::client {

/// The gameplay world seen from above: the ground plane (x, z) drawn on the reference canvas with
/// the player at the centre and north up.
class WorldView {
  public:
    /// Canvas units per world unit.
    static constexpr float kZoom = 14.0f;

    /// The player the window plays: the first one alive and active, or nullptr outside gameplay.
    [[nodiscard]] static kits::ShooterPlayer* player(const engine::Engine& engine);

    /// Where a world position shows on the reference canvas, seen from `focus`.
    [[nodiscard]] static engine::Vec2 to_canvas(engine::Vec3 world, engine::Vec3 focus);
    [[nodiscard]] static engine::Vec3 to_world(engine::Vec2 canvas, engine::Vec3 focus);

    /// Draws the world when there is one; `shake` moves the whole view (canvas units).
    void paint(const engine::Engine& engine, SDL_Renderer* renderer, const CanvasMapping& mapping,
               engine::Vec2 shake);

    /// Draws the world with these sprites from now on; nullptr goes back to plain shapes.
    void set_sprites(SpritePainter* sprites) { sprites_ = sprites; }
    /// How many times the ground's picture has been drawn.
    [[nodiscard]] int ground_redraws() const { return ground_cache_.redraws(); }

  private:
    SpritePainter* sprites_ = nullptr;
    GroundCache ground_cache_;
};

/// Draws the minimap's markers into the map's rectangle on the canvas, as the sprites' markers
/// when `sprites` is given.
void paint_minimap(const engine::Engine& engine, SDL_Renderer* renderer,
                   const CanvasMapping& mapping, engine::Rect map_area,
                   SpriteAtlas* sprites = nullptr);

}  // namespace sortie::client
