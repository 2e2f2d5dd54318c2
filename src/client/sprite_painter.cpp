/*
 * Draws one frame of the world through a sprite atlas: the ground first, then objects, people,
 * fallen bodies and the landing flight, each with the look the atlas's table gives it. Calls
 * return false when the table has no look, ground or view for what they were asked to draw. What a
 * picture needs from earlier frames, such as distance walked, last heading and the moment of a
 * fall, sits in a track per object, which lasts only while the object is tracked every frame.
 * end_frame() closes each frame and drops the rest; scene() calls it itself, while the other calls
 * leave it to their caller. The ground is also kept as a texture between frames.
 */
#include "client/sprite_painter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/transform.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::client {
namespace {

/// World units per step of a walk cycle frame.
constexpr float kStride = 0.45f;
// Sets both the frame shown and the length of the fall in fallen(), so the fade can't start before
// the last frame is showing.
constexpr float kDeathFps = 7.0f;
/// A fallen body fades to this alpha over kFadeSeconds once its fall is over.
constexpr Uint8 kLyingAlpha = 150;
constexpr double kFadeSeconds = 2.5;
/// World units of ground drawn beyond each screen edge, so the view can move that far before
/// the ground is drawn again.
constexpr float kGroundMargin = 8.0f;
/// The ground texture is never made larger than this many pixels a side.
constexpr int kLargestGround = 4096;

/// A spinning overlay turns by stepping through its frames, each drawn a further 45 degrees
/// round: no picture is turned each frame, which a software renderer pays dearly for.
int spin_frame(float degrees_per_second, double seconds) {
    // At 720 degrees a second, half a second gives 360 / 45 = 8 steps. The sign of the spin is
    // dropped, so both directions step forward through the frames.
    const double steps = std::abs(static_cast<double>(degrees_per_second)) * seconds / 45.0;
    // The remainder by a million keeps a long-running clock within int range for the cast; the
    // atlas wraps the result to the sprite's frame count.
    return std::isfinite(steps) ? static_cast<int>(std::fmod(std::max(steps, 0.0), 1e6)) : 0;
}

// Generation in the high half, index in the low: generation 2, index 5 gives 0x200000005. Two
// objects that share an index but not a generation therefore never share a track.
std::uint64_t key_of(const engine::SceneObject& object) {
    const engine::ObjectId id = object.id();
    return (static_cast<std::uint64_t>(id.generation) << 32U) | id.index;
}

}  // namespace

// Degrees clockwise from +z, between -180 and 180: a forward of (1, 0, 0) gives 90. Facing
// straight up or down leaves no direction on the ground, so it counts as 0.
float heading_of(const engine::Transform& transform) {
    const engine::Vec3 ahead = transform.forward();
    if (std::abs(ahead.x) < 1e-6f && std::abs(ahead.z) < 1e-6f) {
        return 0.0f;
    }
    return std::atan2(ahead.x, ahead.z) * 180.0f / std::numbers::pi_v<float>;
}

// Brings the object's track up to date with its position and marks it as seen this frame. A second
// call in the same frame at the same position adds no distance and keeps the heading.
SpritePainter::Track& SpritePainter::track(const engine::SceneObject& object) {
    const engine::Vec3 where = object.transform().position();
    auto [found, made] = tracks_.try_emplace(key_of(object));
    Track& track = found->second;
    // Starting from the present position makes the first step zero, so a new object isn't taken to
    // have walked from the track's default point.
    if (made) {
        track.last = where;
    }
    const float step = std::hypot(where.x - track.last.x, where.z - track.last.z);
    // A jump (a respawn, a new level) is not a walk.
    if (std::isfinite(step) && step < 2.0f) {
        track.walked += step;
    }
    // Below this distance the old heading stays, so a standing object keeps facing the way it last
    // moved instead of turning with tiny shifts.
    if (std::isfinite(step) && step > 1e-4f) {
        track.heading = std::atan2(where.x - track.last.x, where.z - track.last.z) * 180.0f /
                        std::numbers::pi_v<float>;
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
    draw_ground(renderer, camera, *layout, origin, screen);
    return true;
}

bool SpritePainter::ground_cached(SDL_Renderer* renderer, const WorldCamera& camera,
                                  std::string_view picture, engine::Vec3 origin, SDL_FRect screen) {
    const GroundLayout* layout = atlas_.table().ground(picture);
    if (layout == nullptr) {
        return false;
    }
    // The cache can decline, for want of render targets, because of the size limit or on a failed
    // SDL call; the ground is then drawn straight to the screen.
    if (!cached_ground(renderer, camera, picture, *layout, origin, screen)) {
        draw_ground(renderer, camera, *layout, origin, screen);
    }
    return true;
}

// Keeps the ground in a texture larger than the screen and copies it each frame, redrawing only
// when the view leaves it or its contents no longer apply. Returns false when the texture can't be
// used, and the caller draws directly.
bool SpritePainter::cached_ground(SDL_Renderer* renderer, const WorldCamera& camera,
                                  std::string_view picture, const GroundLayout& layout,
                                  engine::Vec3 origin, SDL_FRect screen) {
    const float ppu = camera.pixels_per_unit;
    if (SDL_RenderTargetSupported(renderer) == SDL_FALSE || !(ppu > 0.0f) || !std::isfinite(ppu) ||
        !(screen.w > 0.0f) || !(screen.h > 0.0f)) {
        return false;
    }
    const float margin = kGroundMargin * ppu;
    // A 1280 pixel wide screen at 20 pixels per unit has a margin of 160, so the texture is 1600
    // wide.
    const int width = static_cast<int>(std::ceil(screen.w + 2.0f * margin));
    const int height = static_cast<int>(std::ceil(screen.h + 2.0f * margin));
    if (width > kLargestGround || height > kLargestGround) {
        return false;
    }
    // Where the texture falls on the screen now: the world point it was drawn around is put
    // through the present camera. Rounding to whole pixels keeps the copy unscaled and sharp.
    const auto placed = [&] {
        const SDL_FPoint middle = camera.at(ground_.centre);
        return SDL_Rect{static_cast<int>(std::lround(middle.x - ground_.width / 2.0f)),
                        static_cast<int>(std::lround(middle.y - ground_.height / 2.0f)),
                        ground_.width, ground_.height};
    };
    // With the 1600 wide texture centred on a 1280 wide screen, its left edge is at -160. Once the
    // view has shifted it by 161 pixels that edge is at 1, the screen is no longer covered, and
    // the ground is redrawn.
    const auto covers = [&screen](const SDL_Rect& area) {
        return area.x <= screen.x && area.y <= screen.y && area.x + area.w >= screen.x + screen.w &&
               area.y + area.h >= screen.y + screen.h;
    };
    const bool same = ground_.texture && ground_.picture == picture &&
                      ground_.pixels_per_unit == ppu && ground_.width == width &&
                      ground_.height == height && ground_.origin.x == origin.x &&
                      ground_.origin.z == origin.z;
    // placed() is only asked when the stored fields match a live texture, as the test stops at the
    // first true part.
    if (!same || !covers(placed())) {
        // A move of the view or a new picture of the same size reuses the texture; only a change
        // of size makes another.
        if (!ground_.texture || ground_.width != width || ground_.height != height) {
            // The renderer's own first format: a copy in any other is converted pixel by pixel.
            SDL_RendererInfo info{};
            const Uint32 format =
                SDL_GetRendererInfo(renderer, &info) == 0 && info.num_texture_formats > 0
                    ? info.texture_formats[0]
                    : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
            ground_.texture.reset(
                SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, width, height));
            // With no texture held, the next call finds nothing to match and tries again.
            if (!ground_.texture) {
                return false;
            }
            // Copied pixel for pixel, so nothing to blend or smooth.
            SDL_SetTextureBlendMode(ground_.texture.get(), SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(ground_.texture.get(), SDL_ScaleModeNearest);
        }
        // Recorded before the drawing because placed() reads these fields again for the final
        // copy, which must use the new centre.
        ground_.picture = std::string(picture);
        ground_.origin = origin;
        ground_.centre = camera.focus;
        ground_.pixels_per_unit = ppu;
        ground_.width = width;
        ground_.height = height;
        SDL_Texture* before = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, ground_.texture.get()) != 0) {
            // The fields already describe the new ground, so the texture is dropped; otherwise the
            // next call would take its undrawn contents for a match.
            ground_.texture.reset();
            return false;
        }
        Uint8 r = 0;
        Uint8 g = 0;
        Uint8 b = 0;
        Uint8 a = 0;
        // The caller's draw colour is saved around the clear, and its render target is put back
        // once the ground is drawn.
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        SDL_SetRenderDrawColor(renderer, 70, 92, 62, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
        // The same focus and scale as the real camera, but with the focus in the middle of the
        // texture, so the margin is equal on opposite sides.
        const WorldCamera inside{camera.focus, {width / 2.0f, height / 2.0f}, ppu};
        draw_ground(renderer, inside, layout, origin,
                    {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
        SDL_SetRenderTarget(renderer, before);
    }
    const SDL_Rect target = placed();
    return SDL_RenderCopy(renderer, ground_.texture.get(), nullptr, &target) == 0;
}

void SpritePainter::draw_ground(SDL_Renderer* renderer, const WorldCamera& camera,
                                const GroundLayout& layout, engine::Vec3 origin, SDL_FRect screen) {
    const SpriteRef tile = atlas_.find(layout.tile);
    if (const SpriteInfo* info = atlas_.info(tile); info != nullptr) {
        // Tiles are spaced by their world width: one 4 units wide at 20 pixels per unit repeats
        // every 80 pixels. Lining them up on the origin fixes them to the world as the camera
        // moves.
        atlas_.draw_tiled(renderer, tile, screen, camera.at(origin),
                          info->world.x * camera.pixels_per_unit);
    }
    // Scenery off the screen is skipped before the atlas is asked.
    const float margin = 16.0f * camera.pixels_per_unit;
    // The margin is measured from a piece's centre, so scenery reaching more than 16 units from
    // its centre would vanish while part of it still showed. Pieces are drawn in the table's
    // order, later ones on top.
    for (const Decor& piece : layout.decor) {
        const SDL_FPoint at = camera.at({origin.x + piece.x, origin.y, origin.z + piece.z});
        if (at.x < screen.x - margin || at.y < screen.y - margin ||
            at.x > screen.x + screen.w + margin || at.y > screen.y + screen.h + margin) {
            continue;
        }
        atlas_.draw(renderer, piece.sprite, {at, piece.angle, camera.pixels_per_unit});
    }
}

bool SpritePainter::object(SDL_Renderer* renderer, const WorldCamera& camera,
                           const engine::SceneObject& object, float angle, double seconds,
                           SDL_Color tint, float fps) {
    const ObjectLook* look = atlas_.table().look_for(object);
    if (look == nullptr) {
        return false;
    }
    // 2.5 seconds at 8 frames a second gives frame 20. Zero, negative or non-finite products show
    // frame 0.
    const double steps = seconds * static_cast<double>(fps);
    const SpriteDraw how{
        camera.at(object.transform().position()), angle, camera.pixels_per_unit, tint,
        std::isfinite(steps) && steps > 0.0 ? static_cast<int>(std::fmod(steps, 1e6)) : 0};
    const bool drawn = atlas_.draw(renderer, look->sprite, how);
    // Drawn after the body so it lies on top, with the same place, angle and tint but a frame set
    // by its spin, not by fps. Only the body decides the return value.
    if (!look->overlay.empty()) {
        SpriteDraw over = how;
        over.frame = spin_frame(look->spin, seconds);
        atlas_.draw(renderer, look->overlay, over);
    }
    return drawn;
}

bool SpritePainter::intro(SDL_Renderer* renderer, const WorldCamera& camera,
                          const engine::Engine& engine, engine::Vec3 drop) {
    const IntroFlight* flight = atlas_.table().intro();
    const engine::SceneObject* marker =
        flight != nullptr ? engine.find(flight->while_active) : nullptr;
    // The flight keeps the game's time, as the intro does; the rotor turns in real time.
    const double now = engine.clock().scaled_now;
    if (marker == nullptr || !marker->active_in_hierarchy()) {
        // A negative start means no flight is under way, so the next time the marker becomes
        // active the flight begins from the start.
        intro_since_ = -1.0;
        return false;
    }
    if (intro_since_ < 0.0) {
        intro_since_ = now;
    }
    // Held at 1 after the flight's length, so a marker that stays active leaves the helicopter at
    // its farthest point.
    const double share = std::clamp((now - intro_since_) / flight->seconds, 0.0, 1.0);
    // In over the first quarter, hovering low until three quarters, then up and away; seen from
    // above, height shows as size.
    constexpr double kArrive = 0.25;
    constexpr double kLeave = 0.75;
    double along = 0.0;
    double height = 0.0;
    // In a 10 second flight, 1.25 seconds gives a share of 0.125 and t = 0.5: 7.5 units short of
    // the drop at height 0.3. Squaring t brings the speed to zero at the drop, so the approach
    // runs smoothly into the hover, and the departure out of it.
    if (share < kArrive) {
        const double t = 1.0 - share / kArrive;
        along = -30.0 * t * t;
        height = 0.6 * t;
    } else if (share > kLeave) {
        const double t = (share - kLeave) / (1.0 - kLeave);
        along = 40.0 * t * t;
        height = 0.8 * t;
    }
    const engine::Vec3 where{drop.x, drop.y, drop.z + static_cast<float>(along)};
    const float scale = 1.0f + static_cast<float>(height);
    const SpriteDraw how{
        camera.at(where), 0.0f, camera.pixels_per_unit * scale, {255, 255, 255, 255}, 0};
    // Its shadow stays on the ground and falls further off the higher it flies.
    const float offset = static_cast<float>(1.0 + 6.0 * height) * camera.pixels_per_unit;
    // The shadow keeps the ground's scale while the helicopter grows, and is drawn first so it
    // lies beneath. Its offset is 1 unit in the hover and 4.6 units at the start of the approach,
    // where height is 0.6.
    SpriteDraw shadow = how;
    shadow.centre = {how.centre.x + offset, how.centre.y + offset};
    shadow.pixels_per_unit = camera.pixels_per_unit;
    shadow.tint = {0, 0, 0, 90};
    atlas_.draw(renderer, flight->look.sprite, shadow);
    atlas_.draw(renderer, flight->look.sprite, how);
    if (!flight->look.overlay.empty()) {
        SpriteDraw rotor = how;
        rotor.frame = spin_frame(flight->look.spin, engine.clock().real_now);
        atlas_.draw(renderer, flight->look.overlay, rotor);
    }
    return true;
}

// Draws a whole scene from the table's fixed view and ends the frame. Calling end_frame() again
// afterwards would drop every track, since none would carry the new frame number.
bool SpritePainter::scene(SDL_Renderer* renderer, const engine::Engine& engine, SDL_FRect screen,
                          float canvas_scale, SDL_FPoint screen_centre) {
    const SceneView* view = atlas_.table().view(engine.active_scene_name());
    if (view == nullptr) {
        return false;
    }
    const WorldCamera camera{view->focus, screen_centre, view->zoom * canvas_scale};
    ground_cached(renderer, camera, view->ground, view->origin, screen);
    const double now = engine.clock().real_now;
    engine.for_each_object(false, [&](engine::SceneObject& object) {
        // Anything under a canvas is left out of the world picture, and objects without a look are
        // skipped before a track is made for them.
        if (object.get_component_in_parent<engine::Canvas>() != nullptr ||
            atlas_.table().look_for(object) == nullptr) {
            return true;
        }
        const Track& moved = track(object);
        // The heading is NaN until the object has moved, and its transform's facing is used until
        // then.
        const float angle =
            std::isnan(moved.heading) ? heading_of(object.transform()) : moved.heading;
        // The lambda's parameter hides the method of the same name, hence the explicit this.
        this->object(renderer, camera, object, angle, now);
        return true;
    });
    end_frame();
    return true;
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
    // The walk cycle follows distance covered, not time, so the legs stop when the person does.
    const Track& walk = track(object);
    const SpriteDraw how{camera.at(object.transform().position()), angle, camera.pixels_per_unit,
                         tint, walk_frame(walk.walked, kStride, info->frames())};
    atlas_.draw(renderer, body, how);
    // A negative slot means no gun. The gun shares the body's centre, angle, tint and frame, so
    // its picture must be laid out around the same centre.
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
    // The first call starts the fall. The moment lives in the track, so a frame that ends without
    // this object being tracked makes the fall play again.
    if (down.fell_at < 0.0) {
        down.fell_at = now;
    }
    const double since = now - down.fell_at;
    const double fall = info->frames() / static_cast<double>(kDeathFps);
    // With 7 frames the fall takes 1 second; 2.25 seconds after it began the fade is half done,
    // and alpha is 255 - 105 * 0.5, cut to 202.
    const double fading = std::clamp((since - fall) / kFadeSeconds, 0.0, 1.0);
    const auto alpha = static_cast<Uint8>(255.0 - (255.0 - kLyingAlpha) * fading);
    return atlas_.draw(renderer, body,
                       {camera.at(object.transform().position()),
                        angle,
                        camera.pixels_per_unit,
                        {255, 255, 255, alpha},
                        once_frame(since, kDeathFps, info->frames())});
}

// Call once after everything in a frame is drawn. Tracks not touched since the last call are
// erased before the number moves on; raising it first would erase them all.
void SpritePainter::end_frame() {
    std::erase_if(tracks_, [this](const auto& entry) { return entry.second.frame != frame_; });
    ++frame_;
}

}  // namespace sortie::client
