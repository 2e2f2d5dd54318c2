#pragma once

#include <filesystem>
#include <string_view>

namespace sortie::testing {

/// A fresh directory under the system temp dir ($TMPDIR when set), removed with everything in it
/// when the object goes; its name starts with `prefix`.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "sortie-test");
    /// Under `parent` instead (a file system in memory, say).
    TempDir(const std::filesystem::path& parent, std::string_view prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace sortie::testing
