#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::storage::test {

/// Each test gets a fresh directory under the system temp dir, removed with the test.
class TempDirTest : public ::testing::Test {
  protected:
    [[nodiscard]] const std::filesystem::path& dir() const { return temp_.path(); }

    /// Sorted names of the entries in `where` (default: the temp dir).
    [[nodiscard]] std::vector<std::string> listing(const std::filesystem::path& where) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(where)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    [[nodiscard]] std::vector<std::string> listing() const { return listing(dir()); }

    /// Test-side plain I/O, independent of the code under test.
    static void put(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
    }
    [[nodiscard]] static std::string slurp(const std::filesystem::path& path) {
        return sortie::testing::read_text(path);
    }

  private:
    sortie::testing::TempDir temp_;
};

}  // namespace sortie::storage::test
