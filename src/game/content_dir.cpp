#include "game/content_dir.hpp"

#include <cstdlib>
#include <system_error>

namespace sortie::game {

std::filesystem::path default_scene_dir() {
    if (const char* from_environment = std::getenv("SORTIE_CONTENT_DIR");
        from_environment != nullptr && *from_environment != '\0') {
        return from_environment;
    }
    const std::filesystem::path local = std::filesystem::path("content") / "scenes";
    std::error_code error;
    if (std::filesystem::is_directory(local, error)) {
        return local;
    }
    return std::filesystem::path(SORTIE_SOURCE_DIR) / "content" / "scenes";
}

}  // namespace sortie::game
