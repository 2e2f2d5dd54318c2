/*
 * Renders wrapped text with a baked halo through SDL_ttf and keeps the textures between frames.
 * Drawing and measuring share one lookup: the request becomes a key, a missing key is rendered and
 * stored, and the entry is stamped with the current frame number. end_frame() then drops entries
 * with an older stamp, so it belongs after all of a frame's drawing. Fonts are opened per pixel
 * size and stay open as long as the cache lives.
 */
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

// Sizes are clamped to 4..400, so 0 opens size 4. A failed open is stored as a null pointer too,
// so that size yields nullptr from then on without another try at the file.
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

TextCache::Entry* TextCache::entry_for(SDL_Renderer* renderer, std::string_view text,
                                       int pixel_size, SDL_Color color, SDL_FRect area) {
    if (text.empty() || color.a == 0) {
        return nullptr;
    }
    // At least 1, because SDL_ttf takes a wrap width of 0 as no width limit.
    const int wrap = std::max(1, static_cast<int>(area.w));
    // Alpha stays out of the key, so a fading text reuses one texture. Size is clamped as in
    // font(), which puts 500 and 400 on the same entry.
    Key key{std::string(text), std::clamp(pixel_size, 4, 400), wrap,
            (Uint32{color.r} << 16U) | (Uint32{color.g} << 8U) | Uint32{color.b}};
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        TexturePtr texture = render(renderer, key, color);
        if (!texture) {
            return nullptr;
        }
        Entry entry;
        SDL_QueryTexture(texture.get(), nullptr, nullptr, &entry.width, &entry.height);
        entry.texture = std::move(texture);
        found = entries_.emplace(std::move(key), std::move(entry)).first;
    }
    found->second.last_used = frame_;
    return &found->second;
}

namespace {

SDL_FRect centred(SDL_FRect area, int width, int height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return {area.x + (area.w - w) / 2.0f, area.y + (area.h - h) / 2.0f, w, h};
}

}  // namespace

SDL_FRect TextCache::extent(SDL_Renderer* renderer, std::string_view text, int pixel_size,
                            SDL_Color color, SDL_FRect area) {
    const Entry* entry = entry_for(renderer, text, pixel_size, color, area);
    if (entry == nullptr) {
        return {};
    }
    // A wrapped rendering is as wide as the wrap; a text that fits on one line is only as wide as
    // its glyphs (and the halo's two pixels).
    int width = entry->width;
    int line_width = 0;
    int line_height = 0;
    // With 80 pixels of glyphs in a 302-pixel rendering this gives 82. Text with a newline keeps
    // the full width.
    if (text.find('\n') == std::string_view::npos &&
        TTF_SizeUTF8(font(pixel_size), std::string(text).c_str(), &line_width, &line_height) == 0 &&
        line_width + 2 <= width) {
        width = line_width + 2;
    }
    return centred(area, width, entry->height);
}

void TextCache::draw(SDL_Renderer* renderer, std::string_view text, int pixel_size, SDL_Color color,
                     SDL_FRect area) {
    Entry* entry = entry_for(renderer, text, pixel_size, color, area);
    if (entry == nullptr) {
        return;
    }
    const SDL_FRect target = centred(area, entry->width, entry->height);
    // Draws with different alphas share a texture, so the modulation is set anew each time.
    SDL_SetTextureAlphaMod(entry->texture.get(), color.a);
    SDL_RenderCopyF(renderer, entry->texture.get(), nullptr, &target);
}

TexturePtr TextCache::render(SDL_Renderer* renderer, const Key& key, SDL_Color color) {
    TTF_Font* face = font(key.size);
    if (face == nullptr) {
        return nullptr;
    }
    // White glyphs let the colour modulation below turn them first into the halo, then into the
    // text colour.
    const SurfacePtr glyphs(TTF_RenderUTF8_Blended_Wrapped(
        face, key.text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(key.wrap)));
    if (!glyphs) {
        return nullptr;
    }
    // The halo is baked in once: four offset copies in the opposite brightness, then the text.
    const SurfacePtr face_surface(SDL_CreateRGBSurfaceWithFormat(0, glyphs->w + 2, glyphs->h + 2,
                                                                 32, SDL_PIXELFORMAT_ARGB8888));
    if (!face_surface) {
        return nullptr;
    }
    SDL_FillRect(face_surface.get(), nullptr, 0);
    // The weights add up to 10, so the sum runs to 2550 and 1280 is about half. The colour 200,
    // 60, 60 gives 1020: dark, hence a white halo.
    const bool dark = color.r * 3 + color.g * 6 + color.b < 1280;
    const Uint8 halo = dark ? 255 : 0;
    SDL_SetSurfaceBlendMode(glyphs.get(), SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(glyphs.get(), halo, halo, halo);
    SDL_SetSurfaceAlphaMod(glyphs.get(), 170);
    for (const SDL_Point offset :
         {SDL_Point{0, 0}, SDL_Point{2, 0}, SDL_Point{0, 2}, SDL_Point{2, 2}}) {
        // SDL_BlitSurface writes the clipped rectangle back, so each pass builds its own.
        SDL_Rect at{offset.x, offset.y, glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs.get(), nullptr, face_surface.get(), &at);
    }
    SDL_SetSurfaceColorMod(glyphs.get(), color.r, color.g, color.b);
    SDL_SetSurfaceAlphaMod(glyphs.get(), 255);
    SDL_Rect middle{1, 1, glyphs->w, glyphs->h};
    SDL_BlitSurface(glyphs.get(), nullptr, face_surface.get(), &middle);
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, face_surface.get()));
    if (texture) {
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    }
    return texture;
}

// Erasing comes before the increment: an entry used in frame 7 survives the end of frame 7 and
// goes at the end of frame 8 unless it was used again.
void TextCache::end_frame() {
    std::erase_if(entries_, [this](const auto& entry) { return entry.second.last_used < frame_; });
    ++frame_;
}

std::vector<std::string> TextCache::shown() const {
    // After end_frame() only the entries that frame used are left.
    std::vector<std::string> texts;
    // Keys sort by text first, so equal texts in other sizes or colours are neighbours and
    // comparing with the last one is enough.
    for (const auto& [key, entry] : entries_) {
        if (texts.empty() || texts.back() != key.text) {
            texts.push_back(key.text);
        }
    }
    return texts;
}

}  // namespace sortie::client
