#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/sdl.hpp"
#include "platform/engine/math.hpp"

namespace sortie::engine {
class SceneObject;
}

namespace sortie::client {

// The world's pictures: SVG files under content/art, rasterised once at load and packed into one
// texture, so a frame of the world is drawn from a single texture. content/art/sprites.json says
// which files make each sprite and which sprite each kind of scene object wears.
//
// Sprites face north (up the screen) at angle 0; angles turn them clockwise, in degrees, as the
// mouse look's horizontal angle does. Sizes are in world units, so a caller passes how many
// screen pixels one world unit takes.

/// Where the shipped art is: $SORTIE_ART_DIR, else `art/` in the content folder the program finds
/// its scenes in (`../share/sortie` when installed, the source tree's `content/` in a build tree).
[[nodiscard]] std::filesystem::path default_art_dir();

/// Bad or missing art: the message names the file and what is wrong with it.
class ArtError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A handle to a sprite of one sheet: cheap to keep and to draw with, unlike a name.
struct SpriteRef {
    int index = -1;
    [[nodiscard]] bool valid() const { return index >= 0; }
};

/// One sprite: its frames' cells in the sheet and its size in the world.
struct SpriteInfo {
    std::string name;
    std::vector<SDL_Rect> cells;
    /// Width and height in world units.
    engine::Vec2 world{1.0f, 1.0f};
    /// Named points of the picture (a gun's muzzle, a carrier's hands), in world units from the
    /// sprite's centre with the sprite facing north: x to the east, y to the south.
    std::unordered_map<std::string, engine::Vec2> anchors;

    [[nodiscard]] int frames() const { return static_cast<int>(cells.size()); }
};

class SheetDrawing;

/// Every sprite rasterised and packed into one RGBA picture, no renderer needed.
class SpriteSheet {
  public:
    /// Reads `art_dir`/sprites.json and every SVG it names. Throws ArtError.
    [[nodiscard]] static SpriteSheet load(const std::filesystem::path& art_dir);

    [[nodiscard]] SpriteRef find(std::string_view name) const;
    /// nullptr for an invalid handle.
    [[nodiscard]] const SpriteInfo* info(SpriteRef sprite) const;
    [[nodiscard]] const std::vector<SpriteInfo>& sprites() const { return sprites_; }
    /// The packed picture, RGBA32.
    [[nodiscard]] SDL_Surface* surface() const { return surface_.get(); }

  private:
    friend class SheetDrawing;

    std::vector<SpriteInfo> sprites_;
    std::unordered_map<std::string, int> by_name_;
    SurfacePtr surface_;
};

/// A sheet being drawn on a few threads, so a window can open meanwhile: the constructor reads
/// every file (throws ArtError) and starts the threads, finish() joins them and packs. The
/// threads read no files: the browser's are read on its main thread only.
class SheetDrawing {
  public:
    explicit SheetDrawing(const std::filesystem::path& art_dir);
    ~SheetDrawing();
    SheetDrawing(const SheetDrawing&) = delete;
    SheetDrawing& operator=(const SheetDrawing&) = delete;

    /// The sheet, once; throws the first ArtError in the table's order.
    [[nodiscard]] SpriteSheet finish();
    /// The text of sprites.json, for its SpriteTable.
    [[nodiscard]] const std::string& table_text() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

/// What a scene object wears: the sprite, the one it falls as (enemies) and one drawn over it
/// (a helicopter's rotor). Empty names for none.
struct ObjectLook {
    std::string sprite;
    std::string death;
    std::string overlay;
    /// Degrees a second the overlay turns (a rotor): its frames are drawn in turn, each a further
    /// 45 degrees round.
    float spin = 0.0f;
};

/// The landing intro's flight: while the named scene object is active, a helicopter brings the
/// player in, hovers over the drop and leaves.
struct IntroFlight {
    std::string while_active;
    ObjectLook look;
    /// How long the intro lasts, in seconds of game time.
    float seconds = 10.0f;
};

/// How a scene without a player is shown (the cut scene): a fixed view of its ground.
struct SceneView {
    /// A ground picture name of the table's grounds.
    std::string ground;
    /// The world point at the middle of the screen.
    engine::Vec3 focus;
    /// Where the ground's tiles and scenery are laid out from.
    engine::Vec3 origin;
    /// Canvas units per world unit.
    float zoom = 10.0f;
};

/// One piece of scenery placed around a level's ground, at world (x, z).
struct Decor {
    std::string sprite;
    float x = 0.0f;
    float z = 0.0f;
    float angle = 0.0f;
};

/// The look of a level's ground picture: its repeating tile and the scenery around it.
struct GroundLayout {
    std::string tile;
    std::vector<Decor> decor;
};

/// The content half of sprites.json: which sprite each object, gun, marker and ground wears.
class SpriteTable {
  public:
    /// Throws ArtError for a malformed table.
    [[nodiscard]] static SpriteTable parse(std::string_view json, std::string_view file_name);

    /// The first rule that the object passes (every test a rule names: name, name prefix, tag,
    /// component type), or nullptr.
    [[nodiscard]] const ObjectLook* look_for(const engine::SceneObject& object) const;
    /// The gun sprite of a place in a player's weapon list; empty outside the list.
    [[nodiscard]] std::string_view weapon(int slot) const;
    /// The minimap sprite of a marker name ("enemy_dot", "player", ...); empty when unknown.
    [[nodiscard]] std::string_view marker(std::string_view name) const;
    /// The layout of a ground picture name ("ground_city"), or nullptr.
    [[nodiscard]] const GroundLayout* ground(std::string_view picture) const;
    /// The landing intro's flight, or nullptr when the table has none.
    [[nodiscard]] const IntroFlight* intro() const { return intro_ ? &*intro_ : nullptr; }
    /// How a scene is shown when it has no player, or nullptr.
    [[nodiscard]] const SceneView* view(std::string_view scene) const;
    /// The sprite a UI picture name ("lock", "portrait_soldier") shows; empty when it has none.
    [[nodiscard]] std::string_view picture(std::string_view name) const;

  private:
    struct Rule {
        std::optional<std::string> name;
        std::optional<std::string> name_prefix;
        std::optional<std::string> tag;
        std::optional<std::string> component;
        ObjectLook look;
    };
    std::vector<Rule> rules_;
    std::vector<std::string> weapons_;
    std::unordered_map<std::string, std::string> markers_;
    std::unordered_map<std::string, std::string> pictures_;
    std::unordered_map<std::string, GroundLayout> grounds_;
    std::unordered_map<std::string, SceneView> views_;
    std::optional<IntroFlight> intro_;
};

/// How to draw one sprite.
struct SpriteDraw {
    /// Screen point of the sprite's centre.
    SDL_FPoint centre{0.0f, 0.0f};
    /// Degrees clockwise from north.
    float angle = 0.0f;
    /// Screen pixels per world unit.
    float pixels_per_unit = 1.0f;
    /// Multiplies the picture; alpha fades it.
    SDL_Color tint{255, 255, 255, 255};
    /// Wraps around the sprite's frame count, so a running count animates.
    int frame = 0;
};

/// The sheet as one texture of a renderer, with the table, drawn a sprite at a time.
class SpriteAtlas {
  public:
    /// Loads the art and makes its texture. Throws ArtError.
    SpriteAtlas(SDL_Renderer* renderer, const std::filesystem::path& art_dir);
    /// Makes the texture of a sheet drawn meanwhile. Throws ArtError.
    SpriteAtlas(SDL_Renderer* renderer, SheetDrawing&& drawing);

    [[nodiscard]] SpriteRef find(std::string_view name) const { return sheet_.find(name); }
    [[nodiscard]] const SpriteInfo* info(SpriteRef sprite) const { return sheet_.info(sprite); }
    [[nodiscard]] const SpriteTable& table() const { return table_; }
    [[nodiscard]] const SpriteSheet& sheet() const { return sheet_; }

    /// Draws a sprite; an invalid handle draws nothing. Returns whether it drew.
    bool draw(SDL_Renderer* renderer, SpriteRef sprite, const SpriteDraw& how);
    bool draw(SDL_Renderer* renderer, std::string_view name, const SpriteDraw& how) {
        return draw(renderer, find(name), how);
    }
    /// Stretches a sprite from `from` to `to` (its south end at `from`), `width` pixels wide: a
    /// tracer from muzzle to hit.
    bool draw_between(SDL_Renderer* renderer, SpriteRef sprite, SDL_FPoint from, SDL_FPoint to,
                      float width, SDL_Color tint = {255, 255, 255, 255});
    /// Draws a sprite's first frame as large as fits in `box`, centred, its shape kept.
    bool draw_fitted(SDL_Renderer* renderer, SpriteRef sprite, SDL_FRect box,
                     SDL_Color tint = {255, 255, 255, 255});
    /// Covers `area` with a sprite repeated `tile_pixels` apart, lined up so a tile's corner falls
    /// on `origin`: ground that scrolls with the world.
    void draw_tiled(SDL_Renderer* renderer, SpriteRef sprite, SDL_FRect area, SDL_FPoint origin,
                    float tile_pixels);

    /// The screen point of a sprite's anchor for a sprite drawn `how`; its centre when the
    /// sprite has no such anchor.
    [[nodiscard]] SDL_FPoint anchor(SpriteRef sprite, std::string_view name,
                                    const SpriteDraw& how) const;

  private:
    void set_tint(SDL_Color tint);

    SpriteSheet sheet_;
    SpriteTable table_;
    TexturePtr texture_;
    SDL_Color tint_{255, 255, 255, 255};
};

/// A frame of a walk cycle from the distance walked: one step per `stride` world units.
[[nodiscard]] int walk_frame(float distance, float stride, int frames);
/// A frame of a one-way animation `seconds` after it began, `fps` frames a second, holding the
/// last frame.
[[nodiscard]] int once_frame(double seconds, float fps, int frames);

}  // namespace sortie::client
