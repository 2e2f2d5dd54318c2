#include "client/ui_painter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "client/draw.hpp"
#include "client/picture_bank.hpp"

namespace sortie::client {
namespace {

constexpr SDL_Color kSliderTrack{25, 25, 30, 170};
constexpr SDL_Color kSliderFill{86, 196, 92, 255};

SDL_Color with_look(SDL_Color base, ButtonLook look) {
    switch (look) {
        case ButtonLook::hovered:
            return shaded(base, 1.25f);
        case ButtonLook::pressed:
            return shaded(base, 0.65f);
        case ButtonLook::disabled: {
            const auto grey = static_cast<Uint8>((base.r + base.g + base.b) / 3);
            return {static_cast<Uint8>((base.r + grey) / 2),
                    static_cast<Uint8>((base.g + grey) / 2),
                    static_cast<Uint8>((base.b + grey) / 2), static_cast<Uint8>(base.a / 2)};
        }
        case ButtonLook::normal:
            break;
    }
    return base;
}

}  // namespace

ButtonLook look_of(const engine::Button& button, const PointerLooks& pointer) {
    if (!button.can_press()) {
        return ButtonLook::disabled;
    }
    const engine::ObjectId id = button.object().id();
    if (pointer.pressed == id) {
        return ButtonLook::pressed;
    }
    return pointer.hovered == id ? ButtonLook::hovered : ButtonLook::normal;
}

void UiPainter::paint(const std::vector<UiItem>& items, const CanvasMapping& mapping,
                      const PointerLooks& pointer) {
    for (const UiItem& item : items) {
        if (!(item.alpha > 0.0f)) {
            continue;
        }
        const SDL_FRect area = mapping.to_screen(item.rect);
        paint_image(item, area, pointer);
        paint_slider(item, area);
        paint_text(item, area, mapping.scale);
    }
}

void UiPainter::paint_image(const UiItem& item, SDL_FRect area, const PointerLooks& pointer) {
    Look look;
    if (item.image != nullptr && item.image->sprite && sprites_ != nullptr &&
        sprites_->draw_fitted(renderer_,
                              sprites_->find(sprites_->table().picture(item.image->sprite.name)),
                              area, to_sdl(item.image->color, item.alpha))) {
        return;
    }
    if (item.image != nullptr) {
        if (item.image->sprite) {
            look = look_of_picture(item.image->sprite.name);
        }
        const SDL_Color tint = to_sdl(item.image->color, item.alpha);
        look.top = multiplied(look.top, tint);
        look.bottom = multiplied(look.bottom, tint);
        look.edge = multiplied(look.edge, tint);
    } else if (item.button != nullptr) {
        // A button the designer gave no picture still has to show where to press.
        look = look_of_picture("button");
        const SDL_Color fade = to_sdl(engine::Color::white(), item.alpha);
        look.top = multiplied(look.top, fade);
        look.bottom = multiplied(look.bottom, fade);
        look.edge = multiplied(look.edge, fade);
    } else {
        return;
    }
    if (item.button != nullptr) {
        const ButtonLook state = look_of(*item.button, pointer);
        look.top = with_look(look.top, state);
        look.bottom = with_look(look.bottom, state);
        look.edge = with_look(look.edge, state);
    }
    const engine::Image* image = item.image;
    const bool partial = image != nullptr && image->filled && image->fill_amount() < 1.0f;
    const bool radial = partial && image->fill_method == engine::FillMethod::radial;
    const SDL_FPoint centre{area.x + area.w / 2.0f, area.y + area.h / 2.0f};
    const float radius = std::min(area.w, area.h) / 2.0f;
    switch (look.shape) {
        case Shape::disc:
            if (radial) {
                fill_radially(*image, area, true, look.top, look.top);
            } else {
                fill_circle(renderer_, centre, radius, look.top);
            }
            break;
        case Shape::ring:
            draw_ring(renderer_, centre, radius, std::max(2.0f, radius * 0.18f), look.top);
            break;
        case Shape::box:
            if (radial) {
                fill_radially(*image, area, false, look.top, look.bottom);
            } else {
                fill_gradient(renderer_, partial ? filled_part(*image, area) : area, look.top,
                              look.bottom);
            }
            outline_rect(renderer_, area, look.edge);
            break;
    }
}

SDL_FRect UiPainter::filled_part(const engine::Image& image, SDL_FRect area) {
    const float amount = image.fill_amount();
    SDL_FRect shown = area;
    if (image.fill_method == engine::FillMethod::vertical) {
        shown.h = area.h * amount;
        if (image.fill_origin != 1) {
            shown.y = area.y + area.h - shown.h;  // from the bottom up
        }
    } else {
        shown.w = area.w * amount;
        if (image.fill_origin == 1) {
            shown.x = area.x + area.w - shown.w;  // from the right
        }
    }
    return shown;
}

void UiPainter::fill_radially(const engine::Image& image, SDL_FRect area, bool round, SDL_Color top,
                              SDL_Color bottom) {
    const std::int32_t origin =
        image.fill_origin >= 0 && image.fill_origin <= 3 ? image.fill_origin : 0;
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    const float sweep = 4.0f * quarter * image.fill_amount();
    fill_sweep(renderer_, area, round, quarter * static_cast<float>(origin),
               image.fill_clockwise ? sweep : -sweep, top, bottom);
}

void UiPainter::paint_slider(const UiItem& item, SDL_FRect area) {
    if (item.slider == nullptr) {
        return;
    }
    const auto alpha = static_cast<float>(std::clamp(item.alpha, 0.0f, 1.0f));
    SDL_Color track = kSliderTrack;
    track.a = static_cast<Uint8>(std::lround(track.a * alpha));
    SDL_Color fill = kSliderFill;
    fill.a = static_cast<Uint8>(std::lround(fill.a * alpha));
    fill_rect(renderer_, area, track);
    const float inset = std::min(2.0f, area.h / 4.0f);
    fill_rect(renderer_,
              {area.x + inset, area.y + inset,
               (area.w - 2.0f * inset) * item.slider->normalized_value(), area.h - 2.0f * inset},
              fill);
}

void UiPainter::paint_text(const UiItem& item, SDL_FRect area, float scale) {
    if (item.text == nullptr) {
        return;
    }
    const int pixels =
        static_cast<int>(std::lround(static_cast<float>(item.text->font_size) * scale));
    texts_.draw(renderer_, item.text->text, pixels, to_sdl(item.text->color, item.alpha), area);
}

}  // namespace sortie::client
