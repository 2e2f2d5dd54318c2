#pragma once

#include <SDL.h>

#include <optional>

#include "client/canvas_mapping.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

/// The gameplay world seen from above: the ground plane (x, z) drawn on the reference canvas with
/// the player at the centre.
class WorldView {
  public:
    /// Canvas units per world unit.
    static constexpr float kZoom = 12.0f;

    /// The point the view centres on: the first live player, or nothing outside gameplay.
    [[nodiscard]] static std::optional<engine::Vec3> focus(const engine::Engine& engine);

    /// Where a world position shows on the reference canvas, seen from `focus`.
    [[nodiscard]] static engine::Vec2 to_canvas(engine::Vec3 world, engine::Vec3 focus);
    [[nodiscard]] static engine::Vec3 to_world(engine::Vec2 canvas, engine::Vec3 focus);

    /// Draws the world when there is one to draw; `shake` moves the whole view (canvas units).
    void paint(const engine::Engine& engine, SDL_Renderer* renderer, const CanvasMapping& mapping,
               engine::Vec2 shake) const;
};

}  // namespace sortie::client
