#include "client/text_cache.hpp"

#include <algorithm>
#include <stdexcept>

namespace sortie::client {

TextCache::TextCache(std::filesystem::path font_file) : font_file_(std::move(font_file)) {
    if (font(16) == nullptr) {
        throw std::runtime_error("cannot open the font " + font_file_.string() + ": " +
                                 sdl_error());
    }
}

TTF_Font* TextCache::font(int pixel_size) {
    pixel_size = std::clamp(pixel_size, 4, 400);
    auto found = fonts_.find(pixel_size);
    if (found == fonts_.end()) {
        FontPtr opened(TTF_OpenFont(font_file_.c_str(), pixel_size));
        if (opened) {
            TTF_SetFontWrappedAlign(opened.get(), TTF_WRAPPED_ALIGN_CENTER);
        }
        found = fonts_.emplace(pixel_size, std::move(opened)).first;
    }
    return found->second.get();
}

void TextCache::draw(SDL_Renderer* renderer, std::string_view text, int pixel_size, SDL_Color color,
                     SDL_FRect area) {
    if (text.empty() || color.a == 0) {
        return;
    }
    const int wrap = std::max(1, static_cast<int>(area.w));
    Key key{std::string(text), std::clamp(pixel_size, 4, 400), wrap};
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        TTF_Font* face = font(key.size);
        if (face == nullptr) {
            return;
        }
        // Rendered white and tinted at draw time, so a colour change costs no new texture.
        const SurfacePtr surface(TTF_RenderUTF8_Blended_Wrapped(
            face, key.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap)));
        if (!surface) {
            return;
        }
        Entry entry;
        entry.texture.reset(SDL_CreateTextureFromSurface(renderer, surface.get()));
        entry.width = surface->w;
        entry.height = surface->h;
        if (!entry.texture) {
            return;
        }
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
        found = entries_.emplace(std::move(key), std::move(entry)).first;
    }
    Entry& entry = found->second;
    entry.last_used = frame_;
    const auto width = static_cast<float>(entry.width);
    const auto height = static_cast<float>(entry.height);
    const SDL_FRect target{area.x + (area.w - width) / 2.0f, area.y + (area.h - height) / 2.0f,
                           width, height};
    const bool dark = color.r * 3 + color.g * 6 + color.b < 1280;
    const Uint8 halo = dark ? 255 : 0;
    SDL_SetTextureColorMod(entry.texture.get(), halo, halo, halo);
    SDL_SetTextureAlphaMod(entry.texture.get(), static_cast<Uint8>(color.a * 2 / 3));
    for (const SDL_FPoint offset :
         {SDL_FPoint{-1, -1}, SDL_FPoint{1, -1}, SDL_FPoint{-1, 1}, SDL_FPoint{1, 1}}) {
        const SDL_FRect shifted{target.x + offset.x, target.y + offset.y, width, height};
        SDL_RenderCopyF(renderer, entry.texture.get(), nullptr, &shifted);
    }
    SDL_SetTextureColorMod(entry.texture.get(), color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(entry.texture.get(), color.a);
    SDL_RenderCopyF(renderer, entry.texture.get(), nullptr, &target);
}

void TextCache::end_frame() {
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.last_used < frame_; });
    ++frame_;
}

}  // namespace sortie::client
