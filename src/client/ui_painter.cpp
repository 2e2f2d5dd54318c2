/*
 * Paints the UI item list and picks text colours that can be read against what was painted before.
 * For each item the picture comes first, then the slider, then the text. Sprites and fully filled
 * boxes leave their area and colour in backdrops_, and the text step looks that list up at the
 * middle of its own area. Where the colour behind is unknown or too close, the text is recoloured
 * or set on a dark plate. The lookup relies on items arriving in drawing order.
 */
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
constexpr SDL_Color kLightText{250, 250, 246, 255};
constexpr SDL_Color kDarkText{22, 22, 26, 255};
constexpr SDL_Color kPlate{14, 16, 20, 236};
constexpr SDL_Color kPlateEdge{255, 255, 255, 40};
/// A picture at least this opaque decides what a text on it is read against.
constexpr Uint8 kOpaqueEnough = 140;

// The sRGB transfer curve: near-black values take the straight branch, so 10 gives about 0.003,
// while 255 gives 1.
float linear(Uint8 channel) {
    const float value = static_cast<float>(channel) / 255.0f;
    return value <= 0.04045f ? value / 12.92f : std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float luminance(SDL_Color colour) {
    return 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b);
}

// Treats `below` as opaque whatever its alpha and returns an opaque colour: white at alpha 128
// over black gives 128 in each channel.
SDL_Color over(SDL_Color top, SDL_Color below) {
    const float a = static_cast<float>(top.a) / 255.0f;
    const auto blend = [a](Uint8 x, Uint8 y) {
        return static_cast<Uint8>(
            std::lround(static_cast<float>(x) * a + static_cast<float>(y) * (1.0f - a)));
    };
    return {blend(top.r, below.r), blend(top.g, below.g), blend(top.b, below.b), 255};
}

SDL_Color middle_of(SDL_Color a, SDL_Color b) {
    return {static_cast<Uint8>((a.r + b.r) / 2), static_cast<Uint8>((a.g + b.g) / 2),
            static_cast<Uint8>((a.b + b.b) / 2), static_cast<Uint8>((a.a + b.a) / 2)};
}

bool inside(SDL_FRect area, SDL_FPoint point) {
    return point.x >= area.x && point.y >= area.y && point.x < area.x + area.w &&
           point.y < area.y + area.h;
}
constexpr SDL_Color kSliderFill{86, 196, 92, 255};

SDL_Color with_look(SDL_Color base, ButtonLook look) {
    switch (look) {
        case ButtonLook::hovered:
            return shaded(base, 1.25f);
        case ButtonLook::pressed:
            return shaded(base, 0.65f);
        // Halfway to grey at half the alpha: 90, 200, 40 has the grey 110 and becomes 100, 155,
        // 75.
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

float contrast_ratio(SDL_Color a, SDL_Color b) {
    const float la = luminance(a);
    const float lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

ButtonLook look_of(const engine::Button& button, const PointerLooks& pointer) {
    // The order ranks the states: a button that cannot be pressed looks disabled even under the
    // pointer, and pressed wins over hovered.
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
    // Areas from the last paint must go, or texts would be judged against pictures no longer
    // there.
    backdrops_.clear();
    for (const UiItem& item : items) {
        // Written this way round so that a NaN alpha is skipped as well.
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
        // A picture's many colours decide nothing for a text on it: it gets a plate.
        backdrops_.push_back({area, {0, 0, 0, 255}, false});
        return;
    }
    // Reached when the image has no sprite, sprites_ is null or draw_fitted() returned false; a
    // plain shape then takes the picture's place.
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
    // Only whole boxes are recorded here. Text on a disc, a ring or a part-filled box is judged by
    // what was recorded beneath it.
    if (look.shape == Shape::box && !partial) {
        backdrops_.push_back({area, middle_of(look.top, look.bottom), true});
    }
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
            // The thickness is 18% of the radius, 9 at radius 50, but at least 2 so that small
            // rings still show.
            draw_ring(renderer_, centre, radius, std::max(2.0f, radius * 0.18f), look.top);
            break;
        case Shape::box:
            if (radial) {
                fill_radially(*image, area, false, look.top, look.bottom);
            } else {
                fill_gradient(renderer_, partial ? filled_part(*image, area) : area, look.top,
                              look.bottom);
            }
            // The outline follows the whole area, so a part-filled bar still shows its full
            // extent.
            outline_rect(renderer_, area, look.edge);
            break;
    }
}

// Origin 1 means the top or the right; other values mean the bottom or the left. A vertical fill
// of 0.25 in an area at y 20 with height 100 gives height 25 at y 95.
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
    // Origins outside 0..3 count as 0. Each origin step turns the start by a quarter, an amount of
    // 0.25 sweeps one quarter, and the sign of the sweep carries the direction.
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
    // The cap of a quarter height leaves a thin bar half its height for the fill: height 4 gets an
    // inset of 1.
    const float inset = std::min(2.0f, area.h / 4.0f);
    fill_rect(renderer_,
              {area.x + inset, area.y + inset,
               (area.w - 2.0f * inset) * item.slider->normalized_value(), area.h - 2.0f * inset},
              fill);
}

// Works out the colour seen at `point`, or nothing when it cannot be told: no picture there, an
// unknown one in the stack, or a lowest layer that is too clear.
std::optional<SDL_Color> UiPainter::backdrop_at(SDL_FPoint point) const {
    // From the top down: see-through pictures are mixed over what lies below them.
    std::optional<SDL_Color> seen;
    std::vector<SDL_Color> layers;
    for (auto it = backdrops_.rbegin(); it != backdrops_.rend(); ++it) {
        if (!inside(it->area, point) || it->colour.a == 0) {
            continue;
        }
        if (!it->known) {
            return std::nullopt;
        }
        layers.push_back(it->colour);
        if (it->colour.a >= 250) {
            break;
        }
    }
    if (layers.empty()) {
        return std::nullopt;
    }
    // `layers` runs from top to bottom, so the last one is the base. What lies under it is not
    // known here, hence the demand for enough opacity.
    SDL_Color colour = layers.back();
    if (colour.a < kOpaqueEnough) {
        return std::nullopt;  // mostly the world shows through
    }
    colour.a = 255;
    // Mixing starts just above the base and works up, since each result is the opaque ground for
    // the next layer.
    for (auto it = layers.rbegin() + 1; it != layers.rend(); ++it) {
        colour = over(*it, colour);
    }
    seen = colour;
    return seen;
}

void UiPainter::paint_text(const UiItem& item, SDL_FRect area, float scale) {
    if (item.text == nullptr || item.text->text.empty()) {
        return;
    }
    const int pixels =
        static_cast<int>(std::lround(static_cast<float>(item.text->font_size) * scale));
    // Contrast is judged at full opacity; the fade is put back just before drawing.
    SDL_Color colour = to_sdl(item.text->color, 1.0f);
    const std::optional<SDL_Color> behind =
        backdrop_at({area.x + area.w / 2.0f, area.y + area.h / 2.0f});
    bool plate = !behind.has_value();
    // A readable colour is kept as it is. Otherwise the better of light and dark is taken, and the
    // plate is added only if even that one falls short.
    if (behind && contrast_ratio(colour, *behind) < kLeastContrast) {
        colour = contrast_ratio(kLightText, *behind) >= contrast_ratio(kDarkText, *behind)
                     ? kLightText
                     : kDarkText;
        plate = contrast_ratio(colour, *behind) < kLeastContrast;
    }
    if (plate) {
        colour = kLightText;
        // Same arguments as the draw() below apart from alpha, so both use one cached rendering.
        const SDL_FRect text = texts_.extent(renderer_, item.text->text, pixels, colour, area);
        // At scale 2 the plate reaches 12 pixels past the text at the sides and 6 above and below.
        const float pad = 6.0f * scale;
        const SDL_FRect backing{text.x - pad, text.y - pad / 2.0f, text.w + 2.0f * pad,
                                text.h + pad};
        const auto fade = [&](SDL_Color c) {
            c.a = static_cast<Uint8>(std::lround(c.a * std::clamp(item.alpha, 0.0f, 1.0f)));
            return c;
        };
        fill_rect(renderer_, backing, fade(kPlate));
        outline_rect(renderer_, backing, fade(kPlateEdge));
    }
    // Group and text alpha multiply: 0.5 and 0.5 give 64.
    colour.a = static_cast<Uint8>(std::lround(255.0f * std::clamp(item.alpha, 0.0f, 1.0f) *
                                              std::clamp(item.text->color.a, 0.0f, 1.0f)));
    texts_.draw(renderer_, item.text->text, pixels, colour, area);
}

}  // namespace sortie::client
