#pragma once

#include <filesystem>

#include "platform/engine/engine.hpp"
#include "platform/storage/session_lock.hpp"

namespace sortie::game {

/// Points the engine at `data_dir` (an existing directory) and opens what a run keeps there, as
/// its one writing session: takes the directory's session lock (the caller holds it for the run),
/// opens the log file (created owner-only), warns when others can write to the directory, sweeps
/// the temporaries killed writes of the preferences and the reminder schedule left, and opens
/// the preferences. A preference file that is not a readable store is kept aside and fresh
/// preferences start; a -wal that is not the store's own is kept aside and the store opens
/// without it; each with an error line naming the kept file.
/// Throws DataDirBusy when another session holds the directory, StorageError when the log or
/// the preferences cannot be opened.
[[nodiscard]] storage::SessionLock open_data_files(engine::Engine& engine,
                                                   const std::filesystem::path& data_dir);

}  // namespace sortie::game
