#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sortie::storage {

/// Where the game keeps its data. First match wins:
///   1. `from_flag` (the --data-dir value), if given;
///   2. $SORTIE_DATA_DIR, if set and non-empty;
///   3. $XDG_DATA_HOME/sortie, if XDG_DATA_HOME is set, non-empty and absolute;
///   4. $HOME/.local/share/sortie.
/// Creates nothing. Throws StorageError when the flag is given but empty, or when none of
/// the above applies (no HOME).
[[nodiscard]] std::filesystem::path resolve_data_dir(
    const std::optional<std::filesystem::path>& from_flag);

/// Creates `dir` (and missing parents) if it does not exist. Every directory this call creates
/// gets mode 0700, whatever the umask; an existing directory is left as it is. Throws
/// StorageError naming the path and the reason, including when `dir` exists but is not a
/// directory.
void ensure_private_dir(const std::filesystem::path& dir);

/// Why others could change what is in `dir`, if they can: it is writable by its group or by
/// everyone, or it belongs to another user. Empty when it is the
/// user's own and private enough, or when it cannot be looked at.
[[nodiscard]] std::string data_dir_exposure(const std::filesystem::path& dir);

}  // namespace sortie::storage
