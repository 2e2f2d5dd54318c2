/*
 * Answers each picture name with two face colours, an edge and a shape. A fixed table is asked
 * first, then a few name fragments that stand for round pictures, and last a colour worked out
 * from the name, so every name gets a look. No state is kept between calls.
 */
#include "client/picture_bank.hpp"

#include <array>
#include <functional>
#include <string>

namespace sortie::client {
namespace {

// The table's braces fill Look in its member order: top, bottom, edge, shape. The name is only a
// view, which holds because the table uses string literals.
struct Entry {
    std::string_view name;
    Look look;
};

constexpr SDL_Color kBrownEdge{96, 78, 44, 255};
constexpr SDL_Color kNoEdge{0, 0, 0, 0};

// Light faces throughout, so the scenes' default dark text reads on every one of them.
constexpr std::array kBank{
    Entry{"menu_background", {{214, 206, 168, 255}, {150, 160, 112, 255}, kNoEdge, Shape::box}},
    Entry{"map_background", {{206, 218, 226, 255}, {140, 160, 172, 255}, kNoEdge, Shape::box}},
    Entry{"mode_background", {{226, 212, 180, 255}, {172, 150, 112, 255}, kNoEdge, Shape::box}},
    Entry{"armory_background", {{208, 208, 200, 255}, {140, 142, 134, 255}, kNoEdge, Shape::box}},
    Entry{"loading_background", {{196, 200, 176, 255}, {120, 132, 100, 255}, kNoEdge, Shape::box}},
    Entry{"splash_logo", {{232, 222, 184, 255}, {190, 176, 126, 255}, kBrownEdge, Shape::box}},
    Entry{"button", {{240, 224, 162, 255}, {206, 180, 112, 255}, kBrownEdge, Shape::box}},
    Entry{"level_button",
          {{214, 226, 240, 255}, {168, 186, 210, 255}, {60, 76, 100, 255}, Shape::box}},
    Entry{"lock", {{96, 96, 104, 235}, {70, 70, 78, 235}, {30, 30, 34, 255}, Shape::box}},
    Entry{"ring", {{232, 184, 48, 255}, {232, 184, 48, 255}, kNoEdge, Shape::ring}},
    Entry{"panel", {{240, 234, 216, 255}, {220, 212, 188, 255}, kBrownEdge, Shape::box}},
    Entry{"result_frame", {{246, 210, 100, 255}, {214, 168, 60, 255}, kBrownEdge, Shape::box}},
    Entry{"banner", {{52, 52, 62, 255}, {36, 36, 44, 255}, {120, 120, 130, 255}, Shape::box}},
    Entry{"banner_slot", {{52, 52, 62, 120}, {36, 36, 44, 120}, kNoEdge, Shape::box}},
    Entry{"black", {{0, 0, 0, 255}, {0, 0, 0, 255}, kNoEdge, Shape::box}},
    Entry{"ground_city", {{96, 100, 104, 255}, {88, 92, 96, 255}, kNoEdge, Shape::box}},
    Entry{"ground_desert", {{212, 188, 134, 255}, {198, 172, 118, 255}, kNoEdge, Shape::box}},
    Entry{"minimap", {{24, 40, 30, 210}, {20, 32, 26, 210}, {120, 200, 130, 255}, Shape::box}},
    Entry{"enemy_health", {{214, 52, 46, 255}, {170, 30, 28, 255}, {60, 10, 10, 255}, Shape::box}},
    Entry{"sound_on", {{96, 190, 104, 255}, {64, 150, 74, 255}, {30, 70, 36, 255}, Shape::disc}},
    Entry{"sound_off", {{190, 96, 90, 255}, {150, 64, 60, 255}, {70, 30, 28, 255}, Shape::disc}},
    Entry{"portrait_soldier", {{120, 146, 196, 255}, {80, 100, 150, 255}, kBrownEdge, Shape::box}},
    Entry{"portrait_ranger", {{120, 176, 124, 255}, {70, 124, 80, 255}, kBrownEdge, Shape::box}},
    Entry{"portrait_heavy", {{196, 146, 110, 255}, {146, 96, 64, 255}, kBrownEdge, Shape::box}},
    Entry{"bar", {{150, 200, 112, 255}, {110, 164, 80, 255}, {50, 70, 40, 255}, Shape::box}},
    Entry{"reason_killed",
          {{214, 52, 46, 255}, {160, 30, 26, 255}, {60, 10, 10, 255}, Shape::disc}},
    Entry{"reason_time", {{246, 210, 100, 255}, {246, 210, 100, 255}, kNoEdge, Shape::ring}},
    Entry{"select_mark", {{252, 208, 52, 255}, {236, 170, 20, 255}, kBrownEdge, Shape::disc}},
};

}  // namespace

// Names are compared whole and by case, so "button" finds its entry and "Button" does not. The
// table comes before the fragments below, so an entry keeps its own look even if its name contains
// one of them.
Look look_of_picture(std::string_view name) {
    for (const Entry& entry : kBank) {
        if (entry.name == name) {
            return entry.look;
        }
    }
    // A fragment counts anywhere in the name: "joystick_knob" and "dotted_line" both become a
    // light grey disc.
    if (name.find("circle") != std::string_view::npos ||
        name.find("dot") != std::string_view::npos || name.find("knob") != std::string_view::npos) {
        return {{230, 230, 230, 255}, {200, 200, 200, 255}, kNoEdge, Shape::disc};
    }
    // An unknown picture: a light colour of its own, the same every run.
    const std::size_t hash = std::hash<std::string_view>{}(name);
    // Six bits of the hash give 0 to 63, so a channel lies between 170 and 233: light enough for
    // dark text and within a Uint8. Bits worth 20 give 190.
    const auto channel = [hash](unsigned shift) {
        return static_cast<Uint8>(170 + ((hash >> shift) & 0x3FU));
    };
    // The shifts read bits 0 to 5, 8 to 13 and 16 to 21. These do not overlap, so red, green and
    // blue each get bits of their own.
    const SDL_Color face{channel(0), channel(8), channel(16), 255};
    // The same colour at top and bottom gives a flat face, and the grey edge sets it off from a
    // light background.
    return {face, face, {90, 90, 90, 255}, Shape::box};
}

}  // namespace sortie::client
