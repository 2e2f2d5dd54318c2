#pragma once

#include <SDL.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/sdl.hpp"

namespace sortie::client {

/// Texts drawn with one TrueType font. Each distinct text and colour is rendered once and kept
/// while it stays on screen, so a frame that shows the same labels costs one copy each.
class TextCache {
  public:
    /// Throws std::runtime_error when the font cannot be opened.
    explicit TextCache(std::filesystem::path font_file);

    /// Draws `text` centred in `area`, wrapped to its width, with a faint halo of the opposite
    /// brightness so it reads over busy ground too. Empty text draws nothing.
    void draw(SDL_Renderer* renderer, std::string_view text, int pixel_size, SDL_Color color,
              SDL_FRect area);
    /// Where draw() would put `text` in `area`; an empty rectangle for empty text.
    [[nodiscard]] SDL_FRect extent(SDL_Renderer* renderer, std::string_view text, int pixel_size,
                                   SDL_Color color, SDL_FRect area);
    /// Forgets the texts not drawn since the previous call.
    void end_frame();

    [[nodiscard]] std::size_t cached() const { return entries_.size(); }
    /// The texts the frame that end_frame() closed last drew, in byte order, each once.
    [[nodiscard]] std::vector<std::string> shown() const;

  private:
    struct Key {
        std::string text;
        int size = 0;
        int wrap = 0;
        /// The colour is baked in with its halo; alpha is applied when drawn.
        std::uint32_t rgb = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        TexturePtr texture;
        int width = 0;
        int height = 0;
        std::uint64_t last_used = 0;
    };

    TTF_Font* font(int pixel_size);
    /// The rendered text, made on first use; nullptr when it cannot be.
    Entry* entry_for(SDL_Renderer* renderer, std::string_view text, int pixel_size, SDL_Color color,
                     SDL_FRect area);
    TexturePtr render(SDL_Renderer* renderer, const Key& key, SDL_Color color);

    std::filesystem::path font_file_;
    std::map<int, FontPtr> fonts_;
    std::map<Key, Entry, std::less<>> entries_;
    std::uint64_t frame_ = 1;
};

}  // namespace sortie::client
