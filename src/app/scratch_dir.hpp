#pragma once

#include <filesystem>
#include <string_view>

namespace sortie::app {

/// A private directory made under $TMPDIR, else in memory (/dev/shm), else under /tmp, and removed
/// with everything in it when the object goes, so a command's scratch work never lands in a
/// player's data directory.
class ScratchDir {
  public:
    /// Throws std::runtime_error when the directory cannot be made.
    explicit ScratchDir(std::string_view prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace sortie::app
