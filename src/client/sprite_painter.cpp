#include "client/sprite_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/transform.hpp"

namespace sortie::client {
namespace {

/// World units per step of a walk cycle frame.
constexpr float kStride = 0.45f;
constexpr float kDeathFps = 7.0f;
/// A fallen body fades to this alpha over kFadeSeconds once its fall is over.
constexpr Uint8 kLyingAlpha = 150;
constexpr double kFadeSeconds = 2.5;

std::uint64_t key_of(const engine::SceneObject& object) {
    const engine::ObjectId id = object.id();
    return (static_cast<std::uint64_t>(id.generation) << 32U) | id.index;
}

}  // namespace

float heading_of(const engine::Transform& transform) {
    const engine::Vec3 ahead = transform.forward();
    if (std::abs(ahead.x) < 1e-6f && std::abs(ahead.z) < 1e-6f) {
        return 0.0f;
    }
    return std::atan2(ahead.x, ahead.z) * 180.0f / std::numbers::pi_v<float>;
}

SpritePainter::Track& SpritePainter::track(const engine::SceneObject& object) {
    const engine::Vec3 where = object.transform().position();
    auto [found, made] = tracks_.try_emplace(key_of(object));
    Track& track = found->second;
    if (made) {
        track.last = where;
    }
    const float step = std::hypot(where.x - track.last.x, where.z - track.last.z);
    // A jump (a respawn, a new level) is not a walk.
    if (std::isfinite(step) && step < 2.0f) {
        track.walked += step;
    }
    track.last = where;
    track.frame = frame_;
    return track;
}

bool SpritePainter::ground(SDL_Renderer* renderer, const WorldCamera& camera,
                           std::string_view picture, engine::Vec3 origin, SDL_FRect screen) {
    const GroundLayout* layout = atlas_.table().ground(picture);
    if (layout == nullptr) {
        return false;
    }
    const SpriteRef tile = atlas_.find(layout->tile);
    if (const SpriteInfo* info = atlas_.info(tile); info != nullptr) {
        atlas_.draw_tiled(renderer, tile, screen, camera.at(origin),
                          info->world.x * camera.pixels_per_unit);
    }
    // Scenery off the screen is skipped before the atlas is asked.
    const float margin = 16.0f * camera.pixels_per_unit;
    for (const Decor& piece : layout->decor) {
        const SDL_FPoint at = camera.at({origin.x + piece.x, origin.y, origin.z + piece.z});
        if (at.x < screen.x - margin || at.y < screen.y - margin ||
            at.x > screen.x + screen.w + margin || at.y > screen.y + screen.h + margin) {
            continue;
        }
        atlas_.draw(renderer, piece.sprite, {at, piece.angle, camera.pixels_per_unit});
    }
    return true;
}

bool SpritePainter::object(SDL_Renderer* renderer, const WorldCamera& camera,
                           const engine::SceneObject& object, float angle, double seconds,
                           SDL_Color tint, float fps) {
    const ObjectLook* look = atlas_.table().look_for(object);
    if (look == nullptr) {
        return false;
    }
    const SpriteDraw how{camera.at(object.transform().position()), angle, camera.pixels_per_unit,
                         tint, static_cast<int>(std::fmod(std::max(seconds, 0.0) * fps, 1e6))};
    const bool drawn = atlas_.draw(renderer, look->sprite, how);
    if (!look->overlay.empty()) {
        atlas_.draw(renderer, look->overlay, how);
    }
    return drawn;
}

bool SpritePainter::person(SDL_Renderer* renderer, const WorldCamera& camera,
                           const engine::SceneObject& object, float angle, int weapon,
                           SDL_Color tint) {
    const ObjectLook* look = atlas_.table().look_for(object);
    if (look == nullptr) {
        return false;
    }
    const SpriteRef body = atlas_.find(look->sprite);
    const SpriteInfo* info = atlas_.info(body);
    if (info == nullptr) {
        return false;
    }
    const Track& walk = track(object);
    const SpriteDraw how{camera.at(object.transform().position()), angle, camera.pixels_per_unit,
                         tint, walk_frame(walk.walked, kStride, info->frames())};
    atlas_.draw(renderer, body, how);
    if (weapon >= 0) {
        atlas_.draw(renderer, atlas_.table().weapon(weapon), how);
    }
    return true;
}

bool SpritePainter::fallen(SDL_Renderer* renderer, const WorldCamera& camera,
                           const engine::SceneObject& object, float angle, double now) {
    const ObjectLook* look = atlas_.table().look_for(object);
    if (look == nullptr || look->death.empty()) {
        return false;
    }
    const SpriteRef body = atlas_.find(look->death);
    const SpriteInfo* info = atlas_.info(body);
    if (info == nullptr) {
        return false;
    }
    Track& down = track(object);
    if (down.fell_at < 0.0) {
        down.fell_at = now;
    }
    const double since = now - down.fell_at;
    const double fall = info->frames() / static_cast<double>(kDeathFps);
    const double fading = std::clamp((since - fall) / kFadeSeconds, 0.0, 1.0);
    const auto alpha = static_cast<Uint8>(255.0 - (255.0 - kLyingAlpha) * fading);
    return atlas_.draw(renderer, body,
                       {camera.at(object.transform().position()),
                        angle,
                        camera.pixels_per_unit,
                        {255, 255, 255, alpha},
                        once_frame(since, kDeathFps, info->frames())});
}

void SpritePainter::end_frame() {
    std::erase_if(tracks_, [this](const auto& entry) { return entry.second.frame != frame_; });
    ++frame_;
}

}  // namespace sortie::client
