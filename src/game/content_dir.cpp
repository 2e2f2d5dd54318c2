/*
 * Finds the content folder by looking for a `scenes` directory, first at the installed place and
 * then upwards from the program's folder. Lookup failures become empty paths, not exceptions.
 */
#include "game/content_dir.hpp"

#include <cstdlib>
#include <system_error>

namespace sortie::game {

namespace fs = std::filesystem;

namespace {

fs::path program_dir() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

fs::path installed_content(const fs::path& program) {
    // A program in /opt/game/bin gives /opt/game/share/sortie.
    return program.parent_path() / "share" / "sortie";
}

bool holds_scenes(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir / "scenes", error);
}

}  // namespace

fs::path content_dir() {
    const fs::path program = program_dir();
    if (program.empty()) {
        return {};
    }
    if (const fs::path installed = installed_content(program); holds_scenes(installed)) {
        return installed;
    }
    // Climbs one folder at a time; the root is its own parent, which ends the loop.
    for (fs::path dir = program;; dir = dir.parent_path()) {
        if (holds_scenes(dir / "content")) {
            // Through the build tree's link: name the folder it points to.
            std::error_code error;
            const fs::path real = fs::canonical(dir / "content", error);
            return error ? dir / "content" : real;
        }
        if (dir == dir.parent_path()) {
            return {};
        }
    }
}

fs::path default_scene_dir() {
    // A variable that is set but empty counts as unset. A set value is used as it stands, without
    // checking that it exists.
    if (const char* from_environment = std::getenv("SORTIE_CONTENT_DIR");
        from_environment != nullptr && *from_environment != '\0') {
        return from_environment;
    }
    if (const fs::path content = content_dir(); !content.empty()) {
        return content / "scenes";
    }
    return installed_content(program_dir()) / "scenes";
}

}  // namespace sortie::game
