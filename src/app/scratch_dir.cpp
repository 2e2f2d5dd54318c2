#include "app/scratch_dir.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace sortie::app {

namespace fs = std::filesystem;

namespace {

/// $TMPDIR when set; else memory (/dev/shm), where the game's flushes to disk cost nothing and
/// the files are gone anyway at the end; else /tmp.
fs::path scratch_root() {
    if (const char* chosen = std::getenv("TMPDIR"); chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    const fs::path memory = "/dev/shm";
    if (std::error_code error;
        fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK | X_OK) == 0) {
        return memory;
    }
    return fs::temp_directory_path();
}

}  // namespace

ScratchDir::ScratchDir(std::string_view prefix) {
    const fs::path root = scratch_root();
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory under " + root.string());
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace sortie::app
