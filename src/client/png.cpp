/*
 * Carries pictures between RGBA bytes in memory and image files by way of SDL surfaces. Writing
 * encodes the whole PNG in memory first, so a failed encoding never touches the file. Reading
 * converts whatever was loaded to one pixel format before copying it. Failures from SDL and from
 * storage leave as std::runtime_error naming the file.
 */
#include "client/png.hpp"

#include <SDL_image.h>

#include <algorithm>

#include <stdexcept>
#include <string>

#include "client/sdl.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/storage_error.hpp"

namespace sortie::client {
namespace {

void start_image_codecs() {
    static const bool started = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    (void)started;  // PNG is built in; a failed start only means it loads on first use
}

}  // namespace

std::uint32_t Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    // Red takes the highest byte and alpha the lowest, so opaque red reads 0xFF0000FF. In a
    // picture 3 wide, pixel (1, 2) starts at byte (2 * 3 + 1) * 4 = 28.
    return (std::uint32_t{rgba[at]} << 24U) | (std::uint32_t{rgba[at + 1]} << 16U) |
           (std::uint32_t{rgba[at + 2]} << 8U) | std::uint32_t{rgba[at + 3]};
}

void write_png(const std::filesystem::path& file, const Picture& picture) {
    const auto row_bytes = static_cast<std::size_t>(picture.width) * 4;
    // SDL gets only a pointer and the sizes, so a buffer shorter than they promise would be read
    // past its end. A 2 × 3 picture must hold exactly 24 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != row_bytes * static_cast<std::size_t>(picture.height)) {
        throw std::runtime_error("cannot write " + file.string() + ": the picture is empty");
    }
    start_image_codecs();
    // SDL only reads the pixels; the surface borrows them for the encoder.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        static_cast<int>(row_bytes), SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        throw std::runtime_error("cannot write " + file.string() + ": " + sdl_error());
    }
    // Deflate never grows data by more than a small fraction; the chunk headers add little more.
    std::string encoded(picture.rgba.size() + picture.rgba.size() / 64 + 65536, '\0');
    // The stream writes into the string's memory and cannot enlarge it, so the room is set aside
    // beforehand.
    SDL_RWops* memory = SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size()));
    if (memory == nullptr) {
        throw std::runtime_error("cannot write " + file.string() + ": " + sdl_error());
    }
    // The 0 leaves the stream open, because its position afterwards is the length of the PNG.
    const bool saved = IMG_SavePNG_RW(surface.get(), memory, 0) == 0;
    const Sint64 size = SDL_RWtell(memory);
    SDL_RWclose(memory);
    if (!saved || size <= 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + sdl_error());
    }
    // Drops the unused zero bytes after the PNG.
    encoded.resize(static_cast<std::size_t>(size));
    try {
        // Owner-only and whole, like every other file the game writes.
        storage::write_file_atomic(file, encoded);
    } catch (const storage::StorageError& error) {
        throw std::runtime_error("cannot write " + file.string() + ": " + error.what());
    }
}

Picture read_png(const std::filesystem::path& file) {
    start_image_codecs();
    SurfacePtr loaded(IMG_Load(file.string().c_str()));
    if (!loaded) {
        throw std::runtime_error("cannot read " + file.string() + ": " + sdl_error());
    }
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) {
        throw std::runtime_error("cannot read " + file.string() + ": " + sdl_error());
    }
    Picture picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    const auto row_bytes = static_cast<std::size_t>(picture.width) * 4;
    picture.rgba.resize(row_bytes * static_cast<std::size_t>(picture.height));
    const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
    // SDL may pad its rows, so the source steps by pitch and the target by row_bytes. One copy of
    // the whole block would shift the rows wherever the two differ.
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(pixels + static_cast<std::size_t>(y) * rgba->pitch, row_bytes,
                    picture.rgba.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    return picture;
}

}  // namespace sortie::client
