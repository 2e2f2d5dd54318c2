#pragma once

#include <filesystem>

#include "platform/engine/engine.hpp"

namespace sortie::game {

/// Points the engine at `data_dir` (an existing directory) and opens what a run keeps there: the
/// log file, created owner-only, and the preferences. A preference file that is not a readable
/// store is kept aside and fresh preferences start, with an error line naming the kept file.
/// Throws StorageError when the log or the preferences cannot be opened.
void open_data_files(engine::Engine& engine, const std::filesystem::path& data_dir);

}  // namespace sortie::game
