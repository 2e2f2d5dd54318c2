#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/canvas_mapping.hpp"
#include "client/sprite_atlas.hpp"
#include "client/text_cache.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

/// What a shooter tells its player by eye: muzzle flash and tracer for each shot, a spark on the
/// body part hit (a mark on a head), the kill's coins rising from the body, the pain flash with a
/// hint of where the blow came from, a low-health warning, a pointer toward the finish point,
/// and slow motion that looks slow. Every effect is started by something the
/// game did (a shot fired, a part struck, a reward marker shown, a blow taken) and lives only here.
class Feedback {
  public:
    /// Notes what the game did since the last frame. Call once a frame after the engine stepped.
    void observe(const engine::Engine& engine);
    /// Effects in the world, over the world view and under the UI. `shake` as the world view's.
    void paint_world(const engine::Engine& engine, SDL_Renderer* renderer,
                     const CanvasMapping& mapping, engine::Vec2 shake) const;
    /// Draws the flashes, tracers, sparks and coins with these sprites from now on; nullptr (or
    /// a sprite the art lacks) draws them as shapes.
    void set_sprites(SpriteAtlas* sprites) { sprites_ = sprites; }
    /// Effects on the screen, over the world and under the HUD and every panel.
    void paint_screen(const engine::Engine& engine, SDL_Renderer* renderer, TextCache& texts,
                      const CanvasMapping& mapping) const;

    /// Effects still running, for tests and the benchmark.
    [[nodiscard]] std::size_t live_effects() const;
    /// Whether a body part or bare enemy flashes now from a hit.
    [[nodiscard]] bool flashing(engine::ObjectId struck) const;

  private:
    struct Shot {
        engine::Vec3 from;
        engine::Vec3 to;
        double born = 0.0;
        SDL_Color colour{};
        float size = 1.0f;
    };
    struct Spark {
        engine::Vec3 at;
        engine::ObjectId struck;
        double born = 0.0;
        bool head = false;
    };
    struct Coins {
        engine::Vec3 at;
        double born = 0.0;
        int amount = 0;
    };

    void forget_old(double now);

    std::unordered_map<std::uint64_t, std::int32_t> shots_seen_;
    std::unordered_set<std::uint64_t> markers_seen_;
    std::vector<Shot> shots_;
    std::vector<Spark> sparks_;
    std::vector<Coins> coins_;
    double now_ = 0.0;
    double real_now_ = 0.0;
    SpriteAtlas* sprites_ = nullptr;
};

}  // namespace sortie::client
