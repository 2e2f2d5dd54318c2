#pragma once

#include <SDL.h>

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

/// Draws the UI elements of one frame over whatever is already drawn.
class UiPainter {
  public:
    UiPainter(SDL_Renderer* renderer, TextCache& texts) : renderer_(renderer), texts_(texts) {}

    void paint(const std::vector<UiItem>& items, const CanvasMapping& mapping,
               const PointerLooks& pointer);
    /// Pictures the sprite table names ("lock") are drawn as those sprites from now on.
    void set_sprites(SpriteAtlas* sprites) { sprites_ = sprites; }

  private:
    void paint_image(const UiItem& item, SDL_FRect area, const PointerLooks& pointer);
    /// The bar a horizontal or vertical fill shows of `area`.
    [[nodiscard]] static SDL_FRect filled_part(const engine::Image& image, SDL_FRect area);
    void fill_radially(const engine::Image& image, SDL_FRect area, bool round, SDL_Color top,
                       SDL_Color bottom);
    void paint_slider(const UiItem& item, SDL_FRect area);
    void paint_text(const UiItem& item, SDL_FRect area, float scale);

    SDL_Renderer* renderer_;
    TextCache& texts_;
    SpriteAtlas* sprites_ = nullptr;
};

}  // namespace sortie::client
