/*
 * Gives SDL and SDL_ttf objects owners that free themselves: one stateless deleter has an overload
 * for each type, so a pointer's type picks its destroy call. A small helper turns SDL's last error
 * into text for exceptions.
 */
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

namespace sortie::client {

struct SdlDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter>;

/// SDL's last error, for messages.
inline std::string sdl_error() {
    // SDL returns an empty string when no error is set, so the fallback keeps messages from ending
    // in nothing.
    const char* error = SDL_GetError();
    return error != nullptr && *error != '\0' ? std::string(error) : std::string("unknown error");
}

}  // namespace sortie::client
