#pragma once

#include <filesystem>

namespace sortie::storage {

/// rename() that fails with EEXIST instead of replacing `to`. Returns 0 or the errno.
/// Each platform has its own way to refuse a taken name (native/ and web/).
[[nodiscard]] int rename_no_replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

}  // namespace sortie::storage
