#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "temp_dir.hpp"

namespace sortie::fuzz {

/// A private directory for one fuzzing process (the tests' temporary directory), removed when the
/// process ends normally. A crash leaves it behind: it holds the files the crash was about.
class ScratchDir {
  public:
    [[nodiscard]] const std::filesystem::path& path() const { return dir_.path(); }

    /// Empties the directory, so each input starts from nothing.
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(path())) {
            std::filesystem::remove_all(entry.path());
        }
    }

    static void write(const std::filesystem::path& file, const char* data, std::size_t size) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }

  private:
    testing::TempDir dir_{"sortie-fuzz"};
};

}  // namespace sortie::fuzz
