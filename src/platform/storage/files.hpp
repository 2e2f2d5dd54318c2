#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sortie::storage {

/// The whole file's bytes, or nullopt when nothing exists at `path` (ENOENT).
/// Throws StorageError on any other failure: a directory or other non-regular file, a parent
/// that is not a directory, permissions, a read error.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

/// Replaces `path` with `bytes` so that a crash at any moment leaves either the old or the new
/// file: writes a uniquely named temporary in the same directory (O_CREAT|O_EXCL, mode 0600),
/// fsyncs it, renames it over `path`, then fsyncs the directory. The new file has mode 0600.
/// If `path` is a symlink, the link itself is replaced.
/// On failure before the rename the temporary is removed, the previous file is untouched, and
/// StorageError is thrown. If only the final directory fsync fails, the file has been replaced
/// but may not survive a power loss; that also throws StorageError (it says so).
/// A process killed mid-write can leave a stray ".NAME.tmp-*" file next to `path`.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/// True when `path` is (or links to) a regular file. False when nothing is there or a parent is
/// not a directory; throws StorageError on other errors (permissions, symlink loops, ...).
[[nodiscard]] bool file_exists(const std::filesystem::path& path);

/// Removes the file (a symlink is removed, not its target) and fsyncs its directory.
/// Returns false when there was nothing to remove (ENOENT). Throws StorageError on failure,
/// including when `path` is a directory.
bool delete_file(const std::filesystem::path& path);

}  // namespace sortie::storage
