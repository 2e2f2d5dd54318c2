#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sortie::client {

/// Pixels of one picture, rows top to bottom, 8-bit RGBA.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    /// {r, g, b, a} at a pixel; all zero outside the picture.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const;
};

/// Writes a PNG file (truecolour with alpha), owner-only. Throws std::runtime_error when it
/// cannot.
void write_png(const std::filesystem::path& file, const Picture& picture);
/// Reads any picture SDL_image knows (PNG among them) as RGBA. Throws std::runtime_error.
[[nodiscard]] Picture read_png(const std::filesystem::path& file);

}  // namespace sortie::client
