#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sortie::storage {

/// A storage operation failed. The message names the path involved and the reason
/// (the operating system's or SQLite's wording).
class StorageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Builds "cannot ACTION 'PATH': strerror(err)".
[[nodiscard]] StorageError os_error(std::string_view action, const std::filesystem::path& path,
                                    int err);

}  // namespace sortie::storage
