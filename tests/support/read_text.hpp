#pragma once

#include <filesystem>
#include <string>

namespace sortie::testing {

/// The whole file as bytes, read plainly, apart from the code under test; empty when unreadable.
[[nodiscard]] std::string read_text(const std::filesystem::path& path);

}  // namespace sortie::testing
