/*
 * Turns an errno value into a StorageError with the system's wording; it returns the error, and
 * the caller throws it.
 */
#include "platform/storage/storage_error.hpp"

#include <cstring>

namespace sortie::storage {

StorageError os_error(std::string_view action, const std::filesystem::path& path, int err) {
    std::string message = "cannot ";
    message += action;
    message += " '";
    message += path.string();
    message += "': ";
    message += std::strerror(err);
    return StorageError(message);
}

}  // namespace sortie::storage
