#include "client/world_view.hpp"

#include <cmath>
#include <numbers>

#include "client/draw.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::client {
namespace {

constexpr SDL_Color kGround{58, 82, 52, 255};
constexpr SDL_Color kGridLine{70, 96, 63, 255};
constexpr SDL_Color kScenery{112, 112, 104, 255};
constexpr SDL_Color kPlayer{66, 135, 245, 255};
constexpr SDL_Color kAim{235, 235, 200, 255};
constexpr float kGridSpacing = 10.0f;

bool in_ui(const engine::SceneObject& object) {
    return object.get_component_in_parent<engine::Canvas>() != nullptr;
}

}  // namespace

std::optional<engine::Vec3> WorldView::focus(const engine::Engine& engine) {
    if (const auto* player = engine.find_object_of_type<kits::ShooterPlayer>();
        player != nullptr && player->is_active_and_enabled()) {
        return player->transform().position();
    }
    return std::nullopt;
}

engine::Vec2 WorldView::to_canvas(engine::Vec3 world, engine::Vec3 focus) {
    // North (+z) is up the screen.
    return {engine::kReferenceCanvasSize.x / 2.0f + (world.x - focus.x) * kZoom,
            engine::kReferenceCanvasSize.y / 2.0f - (world.z - focus.z) * kZoom};
}

engine::Vec3 WorldView::to_world(engine::Vec2 canvas, engine::Vec3 focus) {
    return {focus.x + (canvas.x - engine::kReferenceCanvasSize.x / 2.0f) / kZoom, focus.y,
            focus.z - (canvas.y - engine::kReferenceCanvasSize.y / 2.0f) / kZoom};
}

void WorldView::paint(const engine::Engine& engine, SDL_Renderer* renderer,
                      const CanvasMapping& mapping, engine::Vec2 shake) const {
    const std::optional<engine::Vec3> centre = focus(engine);
    if (!centre) {
        return;
    }
    const auto at = [&](engine::Vec3 world) {
        engine::Vec2 point = to_canvas(world, *centre);
        return mapping.to_screen(engine::Vec2{point.x + shake.x, point.y + shake.y});
    };
    fill_rect(renderer,
              mapping.to_screen(engine::Rect{0, 0, engine::kReferenceCanvasSize.x,
                                             engine::kReferenceCanvasSize.y}),
              kGround);
    const float half_width = engine::kReferenceCanvasSize.x / 2.0f / kZoom;
    const float half_height = engine::kReferenceCanvasSize.y / 2.0f / kZoom;
    const float first_x = std::floor((centre->x - half_width) / kGridSpacing) * kGridSpacing;
    const float first_z = std::floor((centre->z - half_height) / kGridSpacing) * kGridSpacing;
    for (float x = first_x; x <= centre->x + half_width; x += kGridSpacing) {
        draw_line(renderer, at({x, 0, centre->z - half_height}),
                  at({x, 0, centre->z + half_height}), kGridLine);
    }
    for (float z = first_z; z <= centre->z + half_height; z += kGridSpacing) {
        draw_line(renderer, at({centre->x - half_width, 0, z}), at({centre->x + half_width, 0, z}),
                  kGridLine);
    }

    // Level content with a body first, then the people on it.
    engine.for_each_object(false, [&](engine::SceneObject& object) {
        for (const engine::Collider* collider : object.get_components<engine::Collider>()) {
            if (collider->is_active_and_enabled() && !in_ui(object) &&
                object.get_component<kits::ShooterPlayer>() == nullptr) {
                fill_circle(renderer, at(object.transform().position()),
                            collider->radius * kZoom * mapping.scale, kScenery);
            }
        }
        return true;
    });
    for (const kits::ShooterPlayer* player : engine.find_objects_of_type<kits::ShooterPlayer>()) {
        if (!player->is_active_and_enabled()) {
            continue;
        }
        const SDL_FPoint where = at(player->transform().position());
        fill_circle(renderer, where, 1.2f * kZoom * mapping.scale, kPlayer);
        if (const auto* look = engine.find_object_of_type<kits::MouseLook>(); look != nullptr) {
            const float radians = look->horizontal_angle * std::numbers::pi_v<float> / 180.0f;
            const float reach = 3.0f * kZoom * mapping.scale;
            draw_line(renderer, where,
                      {where.x + std::sin(radians) * reach, where.y - std::cos(radians) * reach},
                      kAim);
        }
    }
}

}  // namespace sortie::client
