/*
 * Reads the renderer's pixels into a Picture and saves pictures under the first free number in a
 * folder. Reading throws on failure, while saving catches exceptions and reports them through
 * `why` with an empty result.
 */
#include "client/screenshots.hpp"

#include <stdexcept>
#include <string>

#include "client/sdl.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"

namespace sortie::client {
namespace {

constexpr int kMostScreenshots = 10000;

}  // namespace

// Call it after drawing and before the frame is presented, since SDL does not promise the pixels
// afterwards.
Picture read_frame(SDL_Renderer* renderer) {
    Picture picture;
    if (SDL_GetRendererOutputSize(renderer, &picture.width, &picture.height) != 0) {
        throw std::runtime_error("cannot read the window's size: " + sdl_error());
    }
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    // This packed format lies in memory as r, g, b, a on little-endian machines, the order Picture
    // keeps.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, picture.rgba.data(),
                             picture.width * 4) != 0) {
        throw std::runtime_error("cannot read the window's pixels: " + sdl_error());
    }
    return picture;
}

std::optional<std::filesystem::path> save_numbered_screenshot(const std::filesystem::path& folder,
                                                              const Picture& picture,
                                                              std::string& why) {
    try {
        storage::ensure_private_dir(folder);
        // Tries 1 to 9999.
        for (int number = 1; number < kMostScreenshots; ++number) {
            const std::filesystem::path file =
                folder / ("sortie-" + std::to_string(number) + ".png");
            std::error_code error;
            // Skips taken names without encoding the picture. If the name is taken after this
            // check, create_atomically() declines and the loop tries the next number.
            if (std::filesystem::exists(file, error)) {
                continue;
            }
            // Written whole into an owner-only temporary and moved into place only while the
            // name is still free, so a screenshot never replaces another or shows half written.
            if (storage::create_atomically(file, [&](const std::filesystem::path& temporary) {
                    write_png(temporary, picture);
                })) {
                return file;
            }
        }
        why = "every screenshot number is taken in " + folder.string();
    } catch (const std::exception& failure) {
        why = failure.what();
    }
    return std::nullopt;
}

}  // namespace sortie::client
