#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {

/// A file is larger than its reader accepts.
class FileTooLarge : public StorageError {
  public:
    using StorageError::StorageError;
};

/// The whole file's bytes, or nullopt when nothing exists at `path` (ENOENT).
/// Throws FileTooLarge, having read no more than `max_bytes` + 1 bytes, when the file holds more
/// than `max_bytes`. Throws StorageError on any other failure: a directory or other non-regular
/// file, a parent that is not a directory, permissions, a read error.
[[nodiscard]] std::optional<std::string> read_file(
    const std::filesystem::path& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

/// Replaces `path` with `bytes` so that a crash at any moment leaves either the old or the new
/// file: writes a uniquely named temporary in the same directory (O_CREAT|O_EXCL, mode 0600),
/// fsyncs it, renames it over `path`, then fsyncs the directory. The new file has mode 0600.
/// If `path` is a symlink, the link itself is replaced.
/// On failure before the rename the temporary is removed, the previous file is untouched, and
/// StorageError is thrown. If only the final directory fsync fails, the file has been replaced
/// but may not survive a power loss; that also throws StorageError (it says so).
/// A process killed mid-write can leave a stray ".NAME.tmp-*" file next to `path`;
/// remove_stray_temporaries() clears them. The writer holds a lock on its temporary until the
/// rename, so a live writer's file is never taken for a stray one.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

/// Removes the ".NAME.tmp-*" files that killed writers of `path` left beside it; a temporary
/// whose writer still runs is left alone. Returns how many were removed. Throws StorageError
/// when the directory cannot be listed or a stray cannot be removed.
std::size_t remove_stray_temporaries(const std::filesystem::path& path);

/// Creates an empty file at `path` with mode 0600 (whatever the umask) when nothing is there;
/// an existing file is left as it is but must be writable. Throws StorageError on failure,
/// naming the path once.
void create_private_file(const std::filesystem::path& path);

/// Creates `path` whole or not at all: `build` fills a fresh owner-only temporary beside it
/// (".NAME.tmp-*", locked against remove_stray_temporaries() while it works), which is then
/// flushed and renamed into place unless something appeared at `path` meanwhile. Returns false,
/// removing the temporary, when something had; true when ours is now at `path`. Throws StorageError
/// on failure, and whatever `build` throws (the temporary is removed then too).
bool create_atomically(const std::filesystem::path& path,
                       const std::function<void(const std::filesystem::path&)>& build);

/// The current UTC time as "20261223T153000Z", for names of kept files.
[[nodiscard]] std::string utc_timestamp();

/// Moves `path` out of the way, to "NAME.LABEL-<UTC time>" beside it ("-2", "-3"... appended
/// when that name is taken; nothing is ever overwritten), and returns the new path. Each of
/// `companions` names a suffix ("-wal") of a file that belongs with `path`; those present move
/// first, to the new name plus the same suffix, so the set stays together. Throws StorageError
/// when `path` cannot be moved (including when it is missing).
std::filesystem::path keep_aside(const std::filesystem::path& path, std::string_view label,
                                 std::span<const std::string_view> companions = {});

/// True when `path` is (or links to) a regular file. False when nothing is there or a parent is
/// not a directory; throws StorageError on other errors (permissions, symlink loops, ...).
[[nodiscard]] bool file_exists(const std::filesystem::path& path);

/// Removes the file (a symlink is removed, not its target) and fsyncs its directory.
/// Returns false when there was nothing to remove (ENOENT). Throws StorageError on failure,
/// including when `path` is a directory.
bool delete_file(const std::filesystem::path& path);

}  // namespace sortie::storage
