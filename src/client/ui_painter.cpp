#include "client/ui_painter.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/draw.hpp"

namespace sortie::client {
namespace {

constexpr SDL_Color kPlainButton{52, 94, 150, 255};
constexpr SDL_Color kSliderTrack{25, 25, 30, 170};
constexpr SDL_Color kSliderFill{86, 196, 92, 255};

bool names_round_shape(const std::string& sprite) {
    for (const char* word : {"circle", "Circle", "round", "Round", "knob", "Knob", "dot", "Dot"}) {
        if (sprite.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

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
    SDL_Color colour{};
    if (item.image != nullptr) {
        colour = to_sdl(item.image->color, item.alpha);
    } else if (item.button != nullptr) {
        // A button the designer gave no picture still has to show where to press.
        colour = to_sdl(
            {kPlainButton.r / 255.0f, kPlainButton.g / 255.0f, kPlainButton.b / 255.0f, 1.0f},
            item.alpha);
    } else {
        return;
    }
    if (item.button != nullptr) {
        colour = with_look(colour, look_of(*item.button, pointer));
    }
    SDL_FRect shown = area;
    if (item.image != nullptr && item.image->filled) {
        shown.w = area.w * item.image->fill_amount();
    }
    if (item.image != nullptr && names_round_shape(item.image->sprite.name)) {
        fill_circle(renderer_, {shown.x + shown.w / 2.0f, shown.y + shown.h / 2.0f},
                    std::min(area.w, area.h) / 2.0f, colour);
    } else {
        fill_rect(renderer_, shown, colour);
    }
    if (item.button != nullptr) {
        outline_rect(renderer_, area, shaded(colour, 0.55f));
    }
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
