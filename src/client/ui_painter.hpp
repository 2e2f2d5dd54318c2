#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "client/canvas_mapping.hpp"
#include "client/sprite_atlas.hpp"
#include "client/text_cache.hpp"
#include "client/ui_layout.hpp"
#include "platform/engine/handle.hpp"

namespace sortie::client {

/// What the pointer is doing to the buttons, for their looks.
struct PointerLooks {
    engine::ObjectId hovered;
    engine::ObjectId pressed;
};

enum class ButtonLook { normal, hovered, pressed, disabled };

[[nodiscard]] ButtonLook look_of(const engine::Button& button, const PointerLooks& pointer);

/// WCAG's contrast ratio of two colours (1 to 21), alpha ignored.
[[nodiscard]] float contrast_ratio(SDL_Color a, SDL_Color b);

/// Draws the UI elements of one frame over whatever is already drawn. Every text keeps a contrast
/// of at least 4.5:1 with what it is drawn on: a text whose own colour does not reach it there is
/// drawn light or dark, whichever does, and one over the game's world (or a mid tone neither
/// reaches) sits on a dark plate.
class UiPainter {
  public:
    UiPainter(SDL_Renderer* renderer, TextCache& texts) : renderer_(renderer), texts_(texts) {}

    void paint(const std::vector<UiItem>& items, const CanvasMapping& mapping,
               const PointerLooks& pointer);
    /// Pictures the sprite table names ("lock") are drawn as those sprites from now on.
    void set_sprites(SpriteAtlas* sprites) { sprites_ = sprites; }

    /// The contrast every text is drawn with, at least.
    static constexpr float kLeastContrast = 4.5f;

  private:
    /// A picture drawn this frame, as a text on it sees it.
    struct Backdrop {
        SDL_FRect area;
        SDL_Color colour;
        /// False for a sprite: its colours are many, so what a text on it reads against is not.
        bool known = true;
    };

    void paint_image(const UiItem& item, SDL_FRect area, const PointerLooks& pointer);
    /// The bar a horizontal or vertical fill shows of `area`.
    [[nodiscard]] static SDL_FRect filled_part(const engine::Image& image, SDL_FRect area);
    void fill_radially(const engine::Image& image, SDL_FRect area, bool round, SDL_Color top,
                       SDL_Color bottom);
    void paint_slider(const UiItem& item, SDL_FRect area);
    void paint_text(const UiItem& item, SDL_FRect area, float scale);
    /// The colour behind the middle of `area`, when a picture drawn this frame decides it.
    [[nodiscard]] std::optional<SDL_Color> backdrop_at(SDL_FPoint point) const;

    SDL_Renderer* renderer_;
    TextCache& texts_;
    std::vector<Backdrop> backdrops_;
    SpriteAtlas* sprites_ = nullptr;
};

}  // namespace sortie::client
