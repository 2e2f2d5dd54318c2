#pragma once

#include <SDL.h>

#include <string_view>

namespace sortie::client {

enum class Shape { box, disc, ring };

/// How a picture named in a scene is drawn: a shaded shape. The scenes name their pictures; the
/// window draws each name the same way everywhere, tinted by the image's colour.
struct Look {
    SDL_Color top{255, 255, 255, 255};
    SDL_Color bottom{255, 255, 255, 255};
    /// Alpha 0 draws no edge.
    SDL_Color edge{0, 0, 0, 0};
    Shape shape = Shape::box;
};

/// The look of a picture name; a name the bank does not know gets a quiet colour of its own.
[[nodiscard]] Look look_of_picture(std::string_view name);

}  // namespace sortie::client
