#pragma once

#include <SDL.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/sprite_atlas.hpp"
#include "platform/engine/math.hpp"

namespace sortie::engine {
class Engine;
class SceneObject;
class Transform;
}  // namespace sortie::engine

namespace sortie::client {

/// Where the ground plane (x, z) falls on the screen this frame: north up, `focus` at `centre`.
struct WorldCamera {
    engine::Vec3 focus;
    SDL_FPoint centre{0.0f, 0.0f};
    float pixels_per_unit = 1.0f;

    [[nodiscard]] SDL_FPoint at(engine::Vec3 world) const {
        return {centre.x + (world.x - focus.x) * pixels_per_unit,
                centre.y - (world.z - focus.z) * pixels_per_unit};
    }
};

/// Which way an object faces on the ground, in degrees clockwise from north (+z), as sprites turn.
[[nodiscard]] float heading_of(const engine::Transform& transform);

/// Draws scene objects with the atlas: the sprite from the content table, the frame from what
/// the object does (the distance it walked, the time since it fell). It keeps a little memory per
/// object for that, dropped for objects not drawn in a frame.
class SpritePainter {
  public:
    explicit SpritePainter(SpriteAtlas& atlas) : atlas_(atlas) {}

    [[nodiscard]] SpriteAtlas& atlas() { return atlas_; }

    /// A level's ground picture ("ground_city") as tiles across `screen` lined up on `origin`,
    /// then the scenery the table places around it. False when the table has no such ground.
    bool ground(SDL_Renderer* renderer, const WorldCamera& camera, std::string_view picture,
                engine::Vec3 origin, SDL_FRect screen);
    /// The same ground, drawn once into a texture a little larger than the screen and copied
    /// from there each frame; it is drawn again only when the view has moved past its margin,
    /// the zoom or the screen changed, or another ground is shown. Draws directly where the
    /// renderer has no target textures.
    bool ground_cached(SDL_Renderer* renderer, const WorldCamera& camera, std::string_view picture,
                       engine::Vec3 origin, SDL_FRect screen);
    /// An object in its table look, turned to `angle`; false when the table gives it none.
    /// Animated sprites run at `fps` frames a second of `seconds`.
    bool object(SDL_Renderer* renderer, const WorldCamera& camera,
                const engine::SceneObject& object, float angle, double seconds,
                SDL_Color tint = {255, 255, 255, 255}, float fps = 4.0f);
    /// A person in its table look, its legs stepping with the ground it covered, carrying the gun
    /// of place `weapon` of its weapon list (below 0: none drawn over it).
    bool person(SDL_Renderer* renderer, const WorldCamera& camera,
                const engine::SceneObject& object, float angle, int weapon = -1,
                SDL_Color tint = {255, 255, 255, 255});
    /// A person that fell `now` or before: its table's death frames from the moment this painter
    /// first saw it down, then lying still and slowly fading.
    bool fallen(SDL_Renderer* renderer, const WorldCamera& camera,
                const engine::SceneObject& object, float angle, double now);

    /// A scene the table shows without a player (the cut scene): its ground, then every object
    /// the table dresses, each facing the way it moves (its own heading while still). False when
    /// the table has no view of the scene.
    bool scene(SDL_Renderer* renderer, const engine::Engine& engine, SDL_FRect screen,
               float canvas_scale, SDL_FPoint screen_centre);

    /// The landing intro's helicopter over `drop` (the player), from the moment this painter first
    /// saw the intro running: it flies in from the south, hovers low, then climbs away north.
    /// False while no intro runs.
    bool intro(SDL_Renderer* renderer, const WorldCamera& camera, const engine::Engine& engine,
               engine::Vec3 drop);

    /// Call once a frame after drawing: forgets the objects not drawn in it.
    void end_frame();

  private:
    struct GroundCache {
        std::string picture;
        engine::Vec3 origin;
        /// The world point at the texture's centre.
        engine::Vec3 centre;
        float pixels_per_unit = 0.0f;
        int width = 0;
        int height = 0;
        TexturePtr texture;
    };
    void draw_ground(SDL_Renderer* renderer, const WorldCamera& camera, const GroundLayout& layout,
                     engine::Vec3 origin, SDL_FRect screen);
    bool cached_ground(SDL_Renderer* renderer, const WorldCamera& camera, std::string_view picture,
                       const GroundLayout& layout, engine::Vec3 origin, SDL_FRect screen);

    struct Track {
        engine::Vec3 last;
        float walked = 0.0f;
        double fell_at = -1.0;
        /// Degrees clockwise from north of its last move; NaN before it moved.
        float heading = std::numeric_limits<float>::quiet_NaN();
        std::uint64_t frame = 0;
    };
    Track& track(const engine::SceneObject& object);

    SpriteAtlas& atlas_;
    GroundCache ground_;
    /// Game time the intro was first seen running; below 0 while none runs.
    double intro_since_ = -1.0;
    std::unordered_map<std::uint64_t, Track> tracks_;
    std::uint64_t frame_ = 1;
};

}  // namespace sortie::client
