/*
 * Paints the gameplay world from above, back to front, so that later things cover earlier ones:
 * ground and grid, level content, health packs, enemies, then the player and the aim line. World
 * positions become canvas positions around the player, then screen pixels through the
 * CanvasMapping, and the same focus and shake go to the sprites so both kinds of drawing line up.
 * With sprites set, things are offered to them first, and in most cases a plain shape is drawn
 * when they report false. The minimap is a separate pass with its own scale, centred on the same
 * player.
 */
#include "client/world_view.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "client/draw.hpp"
#include "client/picture_bank.hpp"
#include "mission/game_controller.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::client {
namespace {

constexpr SDL_Color kOpenGround{70, 92, 62, 255};
constexpr SDL_Color kGridLine{0, 0, 0, 28};
constexpr SDL_Color kCrate{150, 112, 64, 255};
constexpr SDL_Color kCrateEdge{86, 60, 30, 255};
constexpr SDL_Color kFinish{255, 214, 40, 255};
constexpr SDL_Color kPlayer{58, 124, 236, 255};
constexpr SDL_Color kPlayerEdge{20, 40, 90, 255};
constexpr SDL_Color kAim{255, 250, 210, 220};
constexpr SDL_Color kEnemy{212, 50, 44, 255};
constexpr SDL_Color kEnemyEdge{80, 12, 10, 255};
constexpr SDL_Color kFallen{70, 64, 60, 200};
constexpr SDL_Color kBarBack{20, 20, 20, 200};
constexpr SDL_Color kBarFill{240, 70, 60, 255};
constexpr SDL_Color kPack{245, 245, 245, 255};
constexpr SDL_Color kCross{220, 40, 40, 255};
// In world units, so at kZoom the lines lie 5 * 14 = 70 canvas units apart.
constexpr float kGridSpacing = 5.0f;
/// The ground picture of a level covers this many world units each way from its object.
constexpr float kGroundHalfSize = 32.0f;

// Keeps interface pictures out of the ground and level content passes: anything under a Canvas
// counts as UI.
bool in_ui(const engine::SceneObject& object) {
    return object.get_component_in_parent<engine::Canvas>() != nullptr;
}

// Objects that have their own loops or drawing steps in paint, and so must not also show as
// crates. The enemy test looks through the parents because an enemy's child objects can carry
// colliders of their own.
bool is_body(const engine::SceneObject& object) {
    return object.get_component<kits::ShooterPlayer>() != nullptr ||
           object.get_component_in_parent<kits::ShooterEnemy>() != nullptr ||
           object.get_component<kits::HealthPickup>() != nullptr;
}

}  // namespace

// Takes the first enabled candidate in the engine's order. paint and paint_minimap both centre on
// this result, so the choice has to stay in one place.
kits::ShooterPlayer* WorldView::player(const engine::Engine& engine) {
    for (kits::ShooterPlayer* candidate : engine.find_objects_of_type<kits::ShooterPlayer>()) {
        if (candidate->is_active_and_enabled()) {
            return candidate;
        }
    }
    return nullptr;
}

// World height is dropped, and z is subtracted because canvas y grows downwards while north is up.
// A point 10 units north of the focus lands 140 canvas units above the middle.
engine::Vec2 WorldView::to_canvas(engine::Vec3 world, engine::Vec3 focus) {
    return {engine::kReferenceCanvasSize.x / 2.0f + (world.x - focus.x) * kZoom,
            engine::kReferenceCanvasSize.y / 2.0f - (world.z - focus.z) * kZoom};
}

// Inverse of to_canvas for x and z: 140 canvas units right of the middle is 10 world units east.
// Height cannot be recovered from the canvas, so the result takes the focus's.
engine::Vec3 WorldView::to_world(engine::Vec2 canvas, engine::Vec3 focus) {
    return {focus.x + (canvas.x - engine::kReferenceCanvasSize.x / 2.0f) / kZoom, focus.y,
            focus.z - (canvas.y - engine::kReferenceCanvasSize.y / 2.0f) / kZoom};
}

void WorldView::paint(const engine::Engine& engine, SDL_Renderer* renderer,
                      const CanvasMapping& mapping, engine::Vec2 shake) {
    const kits::ShooterPlayer* hero = player(engine);
    // Without a player there is no focus to centre on, so the sprites draw a scene over the whole
    // canvas instead, and without sprites nothing is drawn.
    if (hero == nullptr) {
        if (sprites_ != nullptr) {
            sprites_->scene(
                renderer, engine,
                mapping.to_screen(engine::Rect{0, 0, engine::kReferenceCanvasSize.x,
                                               engine::kReferenceCanvasSize.y}),
                mapping.scale,
                mapping.to_screen(engine::Vec2{engine::kReferenceCanvasSize.x / 2.0f + shake.x,
                                               engine::kReferenceCanvasSize.y / 2.0f + shake.y}));
        }
        return;
    }
    const auto* controller = engine.find_object_of_type<mission::GameController>();
    const engine::Vec3 focus = hero->transform().position();
    // Screen pixels per world unit: with a mapping scale of 2 this is 28. Sizes below are given in
    // world units and multiplied by it.
    const float pixels = kZoom * mapping.scale;
    // The shake is added in canvas units, before the mapping, so it grows with the window like
    // everything else.
    const auto at = [&](engine::Vec3 world) {
        const engine::Vec2 point = to_canvas(world, focus);
        return mapping.to_screen(engine::Vec2{point.x + shake.x, point.y + shake.y});
    };
    // `half` is half the side in world units, so 0.7 gives a square 1.4 units wide.
    const auto square = [&](engine::Vec3 centre, float half) {
        const SDL_FPoint middle = at(centre);
        return SDL_FRect{middle.x - half * pixels, middle.y - half * pixels, 2 * half * pixels,
                         2 * half * pixels};
    };

    // The shake is left out here: the ground has to fill the visible canvas however far the view
    // is moved.
    const SDL_FRect screen = mapping.to_screen(
        engine::Rect{0, 0, engine::kReferenceCanvasSize.x, engine::kReferenceCanvasSize.y});
    const WorldCamera camera{
        focus,
        mapping.to_screen(engine::Vec2{engine::kReferenceCanvasSize.x / 2.0f + shake.x,
                                       engine::kReferenceCanvasSize.y / 2.0f + shake.y}),
        pixels};
    const double now = engine.clock().real_now;
    // The level's own ground pictures, then a faint grid so movement shows on plain ground.
    std::vector<const engine::SceneObject*> grounds;
    // Key of the ground now shown, handed to the ground cache. Each ground's sprite name, x and z
    // are folded in, in visiting order, so a different level or a moved ground gives a different
    // key.
    std::uint64_t ground_key = 1469598103934665603ULL;
    engine.for_each_object(false, [&](engine::SceneObject& object) {
        if (const auto* ground = object.get_component<engine::Image>();
            ground != nullptr && ground->is_active_and_enabled() && !in_ui(object)) {
            grounds.push_back(&object);
            const engine::Vec3 where = object.transform().position();
            for (const std::uint64_t part :
                 {static_cast<std::uint64_t>(std::hash<std::string>{}(ground->sprite.name)),
                  static_cast<std::uint64_t>(std::hash<float>{}(where.x)),
                  static_cast<std::uint64_t>(std::hash<float>{}(where.z))}) {
                ground_key = (ground_key ^ part) * 1099511628211ULL;
            }
        }
        return true;
    });
    // True once the ground is drawn as a finished picture, which switches off the grid loops
    // further down. draw_ground writes it too, through its capture.
    bool tiled = false;
    // Works from `view` and `area` rather than the frame's camera and screen, because it is also
    // handed to the ground cache as the way to draw the picture.
    const auto draw_ground = [&](const WorldCamera& view, SDL_FRect area) {
        fill_rect(renderer, area, kOpenGround);
        tiled = false;
        for (const engine::SceneObject* object : grounds) {
            const auto* ground = object->get_component<engine::Image>();
            if (sprites_ != nullptr && sprites_->ground(renderer, view, ground->sprite.name,
                                                        object->transform().position(), area)) {
                // One ground drawn by the sprites is enough to drop the grid, even if others fall
                // back to gradients.
                tiled = true;
                continue;
            }
            const Look look = look_of_picture(ground->sprite.name);
            const SDL_Color tint = to_sdl(ground->color);
            const SDL_FPoint middle = view.at(object->transform().position());
            // With 14 pixels per unit this is 448, so the gradient covers a square of 896 pixels
            // centred on the object.
            const float half = kGroundHalfSize * view.pixels_per_unit;
            fill_gradient(renderer, {middle.x - half, middle.y - half, 2 * half, 2 * half},
                          multiplied(look.top, tint), multiplied(look.bottom, tint));
        }
    };
    if (sprites_ != nullptr && grounds.empty()) {
        // A level's first frame comes before its ground is shown. Plain ground is one fill, as the
        // picture would place it, and the picture is kept: a retry shows the same ground again,
        // and drawing it is most of a level's loading pause.
        fill_rect(renderer,
                  {screen.x - GroundCache::kMargin, screen.y - GroundCache::kMargin,
                   std::ceil(screen.w + 2.0f * GroundCache::kMargin),
                   std::ceil(screen.h + 2.0f * GroundCache::kMargin)},
                  kOpenGround);
        // With sprites, plain ground shows no grid either.
        tiled = true;
    } else if (sprites_ == nullptr ||
               !ground_cache_.paint(renderer, camera, screen, ground_key, draw_ground)) {
        // Reached without sprites, or when the cache reports that it could not paint. `tiled` then
        // keeps whatever draw_ground found.
        draw_ground(camera, screen);
    } else {
        // The cache may show a picture it already holds without calling draw_ground this frame, so
        // the flag is set here.
        tiled = true;
    }
    // Half the canvas in world units plus one spacing, so that the lines still run past the edges
    // when the view shakes.
    const float half_width = engine::kReferenceCanvasSize.x / 2.0f / kZoom + kGridSpacing;
    const float half_height = engine::kReferenceCanvasSize.y / 2.0f / kZoom + kGridSpacing;
    // Starting on a multiple of the spacing ties the lines to the world, so they slide past as the
    // player moves: a left edge at 12.3 starts at 10, and one at -12.3 starts at -15.
    for (float x = std::floor((focus.x - half_width) / kGridSpacing) * kGridSpacing;
         !tiled && x <= focus.x + half_width; x += kGridSpacing) {
        draw_line(renderer, at({x, 0, focus.z - half_height}), at({x, 0, focus.z + half_height}),
                  kGridLine);
    }
    for (float z = std::floor((focus.z - half_height) / kGridSpacing) * kGridSpacing;
         !tiled && z <= focus.z + half_height; z += kGridSpacing) {
        draw_line(renderer, at({focus.x - half_width, 0, z}), at({focus.x + half_width, 0, z}),
                  kGridLine);
    }

    // Level content with a body: crates, and the finish points to reach; with sprites, also
    // what the table dresses that has none (a layout's turning beacon).
    engine.for_each_object(false, [&](engine::SceneObject& object) {
        if (in_ui(object) || is_body(object)) {
            return true;
        }
        // The result is ignored on purpose of looks: an object without a collider has no plain
        // shape to fall back on. Without sprites it goes on to the loop below, which finds no
        // collider and draws nothing.
        if (sprites_ != nullptr && object.get_component<engine::Collider>() == nullptr) {
            sprites_->object(renderer, camera, object, heading_of(object.transform()), now);
            return true;
        }
        for (const engine::Collider* collider : object.get_components<engine::Collider>()) {
            if (!collider->is_active_and_enabled()) {
                continue;
            }
            // A sprite stands for the whole object, so the loop ends after it; otherwise an object
            // with two colliders would be drawn twice. Plain shapes are drawn once per enabled
            // collider.
            if (sprites_ != nullptr &&
                sprites_->object(renderer, camera, object, heading_of(object.transform()), now)) {
                break;
            }
            const engine::Vec3 where = object.transform().position();
            // The lower bound keeps a collider with a zero or tiny radius visible, as a box 0.4
            // units wide.
            const float radius = std::max(collider->radius, 0.2f);
            // Without a controller no object can be known as a finish point, so each one here is
            // drawn as a crate.
            if (controller != nullptr && controller->is_finish_point(object)) {
                const float pulse =
                    0.15f * std::sin(static_cast<float>(engine.clock().real_now) * 5.0f);
                // The ring is at least 1.5 units in radius before the pulse: a collider of radius
                // 0.5 gives a ring swinging between 1.35 and 1.65.
                draw_ring(renderer, at(where), (std::max(radius, 1.5f) + pulse) * pixels,
                          0.35f * pixels, kFinish);
                fill_circle(renderer, at(where), 0.4f * pixels, kFinish);
            } else {
                const SDL_FRect box = square(where, radius);
                fill_rect(renderer, box, kCrate);
                outline_rect(renderer, box, kCrateEdge);
            }
        }
        return true;
    });

    for (const kits::HealthPickup* pack : engine.find_objects_of_type<kits::HealthPickup>()) {
        if (!pack->is_active_and_enabled()) {
            continue;
        }
        // Packs are drawn with a fixed heading of 0, whatever way their object is turned.
        if (sprites_ != nullptr && sprites_->object(renderer, camera, pack->object(), 0.0f, now)) {
            continue;
        }
        const engine::Vec3 where = pack->transform().position();
        fill_rect(renderer, square(where, 0.7f), kPack);
        const SDL_FPoint middle = at(where);
        // Two bars, each 1 unit long and 0.3 thick, cross in the middle of the 1.4 unit plate.
        fill_rect(renderer,
                  {middle.x - 0.5f * pixels, middle.y - 0.15f * pixels, pixels, 0.3f * pixels},
                  kCross);
        fill_rect(renderer,
                  {middle.x - 0.15f * pixels, middle.y - 0.5f * pixels, 0.3f * pixels, pixels},
                  kCross);
    }

    for (const kits::ShooterEnemy* enemy : engine.find_objects_of_type<kits::ShooterEnemy>()) {
        if (!enemy->is_active_and_enabled()) {
            continue;
        }
        const engine::Vec3 where = enemy->transform().position();
        const SDL_FPoint middle = at(where);
        const float heading = heading_of(enemy->transform());
        // A dead enemy gets its fallen look and no health bar, and is drawn in the same loop, so a
        // living enemy later in the list can cover it.
        if (enemy->dead()) {
            if (sprites_ == nullptr ||
                !sprites_->fallen(renderer, camera, enemy->object(), heading, now)) {
                fill_circle(renderer, middle, 0.7f * pixels, kFallen);
            }
            continue;
        }
        const float full = enemy->full_hit_points();
        if (sprites_ == nullptr || !sprites_->person(renderer, camera, enemy->object(), heading)) {
            fill_circle(renderer, middle, 0.95f * pixels, kEnemyEdge);
            fill_circle(renderer, middle, 0.8f * pixels, kEnemy);
        }
        // A full value of zero would divide by zero, so it gives an empty bar, and the clamp keeps
        // the fill inside the frame. With 30 of 120 hit points the share is 0.25, which fills 0.55
        // of the bar's 2.2 units.
        const float share = full > 0.0f ? std::clamp(enemy->hit_points / full, 0.0f, 1.0f) : 0.0f;
        // Centred on the enemy, with its top edge 1.7 units above the middle. It is drawn over
        // sprites and plain circles alike.
        const SDL_FRect bar{middle.x - 1.1f * pixels, middle.y - 1.7f * pixels, 2.2f * pixels,
                            0.35f * pixels};
        fill_rect(renderer, bar, kBarBack);
        fill_rect(renderer, {bar.x, bar.y, bar.w * share, bar.h}, kBarFill);
    }

    // The focus is the player's own position, so this is the canvas centre moved by the shake.
    const SDL_FPoint middle = at(focus);
    const auto* look = hero->object().get_component<kits::MouseLook>();
    const float facing = look != nullptr ? look->horizontal_angle : 0.0f;
    // The weapon index lets the sprite match what the player holds; -1 stands for a player without
    // a weapon list.
    const auto* arms = hero->object().get_component<kits::WeaponList>();
    if (sprites_ == nullptr || !sprites_->person(renderer, camera, hero->object(), facing,
                                                 arms != nullptr ? arms->current_index() : -1)) {
        fill_circle(renderer, middle, 1.05f * pixels, kPlayerEdge);
        fill_circle(renderer, middle, 0.9f * pixels, kPlayer);
    }
    // Comes after the frame's last person and object calls, so the intro lies over them. Frames
    // without a player return early and do not get here.
    if (sprites_ != nullptr) {
        sprites_->intro(renderer, camera, engine, focus);
        sprites_->end_frame();
    }
    if (look != nullptr) {
        // The angle is in degrees, clockwise from north: 0 points up and 90 points right. Cosine
        // is subtracted because screen y grows downwards.
        const float radians = look->horizontal_angle * std::numbers::pi_v<float> / 180.0f;
        const float reach = 3.0f * pixels;
        draw_line(renderer, middle,
                  {middle.x + std::sin(radians) * reach, middle.y - std::cos(radians) * reach},
                  kAim);
    }
}

void paint_minimap(const engine::Engine& engine, SDL_Renderer* renderer,
                   const CanvasMapping& mapping, engine::Rect map_area, SpriteAtlas* sprites) {
    const kits::ShooterPlayer* hero = WorldView::player(engine);
    // An empty rectangle or a missing player leaves the map without markers.
    if (hero == nullptr || map_area.width <= 0.0f || map_area.height <= 0.0f) {
        return;
    }
    const engine::Vec3 centre = hero->transform().position();
    float range = 50.0f;
    if (const auto* map = engine.find_object_of_type<kits::Minimap>(); map != nullptr) {
        // Range is the world distance from the centre to the map's edge. The floor of 1 keeps the
        // divisions below away from zero; 50 serves when there is no Minimap.
        range = std::max(map->range, 1.0f);
    }
    // The shorter side sets the scale for both axes, so distances stay equal in a map that is not
    // square.
    const float half = std::min(map_area.width, map_area.height) / 2.0f;
    const engine::Vec2 middle{map_area.x + map_area.width / 2.0f,
                              map_area.y + map_area.height / 2.0f};
    const float scale = mapping.scale;
    for (const kits::MinimapItem* item : engine.find_objects_of_type<kits::MinimapItem>()) {
        if (!item->is_active_and_enabled() || !item->has_marker()) {
            continue;
        }
        const engine::Vec3 where = item->transform().position();
        // Offsets become shares of the range: with a range of 50, an item 25 units east gives 0.5,
        // which is 40 canvas units right of the middle when `half` is 80.
        const float dx = (where.x - centre.x) / range;
        const float dz = (where.z - centre.z) / range;
        // Items beyond the range are left out rather than held at the edge. Each axis is tested
        // alone, so the covered area is a square.
        if (std::abs(dx) > 1.0f || std::abs(dz) > 1.0f) {
            continue;
        }
        const SDL_FPoint dot =
            mapping.to_screen(engine::Vec2{middle.x + dx * half, middle.y - dz * half});
        // Marker sprites are 1 world unit across: drawn 14 canvas units wide.
        if (sprites == nullptr ||
            !sprites->draw(renderer, sprites->table().marker(item->marker.name),
                           {dot, 0.0f, 14.0f * scale})) {
            fill_circle(renderer, dot, 3.5f * scale, to_sdl(item->color));
        }
    }
    // Drawn last so the player's marker lies over the others. The map stays north up, and the
    // marker sprite turns instead.
    const auto* look = hero->object().get_component<kits::MouseLook>();
    if (sprites == nullptr ||
        !sprites->draw(renderer, sprites->table().marker("player"),
                       {mapping.to_screen(middle), look != nullptr ? look->horizontal_angle : 0.0f,
                        16.0f * scale})) {
        fill_circle(renderer, mapping.to_screen(middle), 4.0f * scale, kPlayer);
    }
}

}  // namespace sortie::client
