#pragma once

#include <SDL.h>

#include <filesystem>
#include <optional>

#include "client/png.hpp"

namespace sortie::client {

/// What the renderer drew last, as a picture. Throws std::runtime_error when it cannot be read.
[[nodiscard]] Picture read_frame(SDL_Renderer* renderer);

/// Saves `picture` as the next free "sortie-N.png" in `folder`, owner-only like every file the
/// game makes (the folder too). Returns the file, or nothing with `why` filled in.
[[nodiscard]] std::optional<std::filesystem::path> save_numbered_screenshot(
    const std::filesystem::path& folder, const Picture& picture, std::string& why);

}  // namespace sortie::client
