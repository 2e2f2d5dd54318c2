/*
 * Opens a run's files in a fixed order: session lock, log file, directory check, sweep of stray
 * temporaries, preferences. Each step relies on the ones before it, and the lock goes back to the
 * caller at the end.
 */
#include "game/data_files.hpp"

#include <exception>
#include <string>
#include <utility>

#include "game/engine_setup.hpp"
#include "platform/device/notifications.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::game {

storage::SessionLock open_data_files(engine::Engine& engine,
                                     const std::filesystem::path& data_dir) {
    // Taken before any file is touched, so a second session fails here without writing to the log
    // or sweeping files the first one is using.
    storage::SessionLock lock = storage::SessionLock::acquire(data_dir);
    engine::EngineHost(engine).set_data_path(data_dir);
    const std::filesystem::path log_file = data_dir / kLogFileName;
    // Opened ahead of the checks below so that their warnings and errors reach the file too.
    engine::EngineHost(engine).logger().open_file(log_file);
    if (const std::string exposure = storage::data_dir_exposure(data_dir); !exposure.empty()) {
        engine.logger().warning("The data directory " + data_dir.string() + " is not private: " +
                                exposure + "; others could change or replace your progress");
    }

    const std::filesystem::path preference_file = data_dir / kPreferenceFileName;
    for (const std::filesystem::path& written :
         {preference_file, data_dir / device::NotificationService::kFileName}) {
        // Caught for each file separately: a failed sweep is logged, the other file is still
        // swept, and the run goes on.
        try {
            storage::remove_stray_temporaries(written);
        } catch (const std::exception& error) {
            engine.logger().error(std::string("Stray temporary files could not be removed: ") +
                                  error.what());
        }
    }

    auto opened = storage::PreferenceStore::open_keeping_unreadable(preference_file);
    // The store is moved out here; the messages below use only the other members of `opened`.
    engine::EngineHost(engine).set_preferences(std::move(opened.store));
    if (opened.kept_aside) {
        engine.logger().error("Preference file " + preference_file.string() + " is unreadable (" +
                              opened.problem + "); it was kept as " + opened.kept_aside->string() +
                              " and the game starts with fresh preferences");
    }
    if (opened.foreign_wal_kept) {
        engine.logger().error("The write-ahead log beside " + preference_file.string() +
                              " is not its own (" + opened.foreign_wal_reason +
                              "); it was kept as " + opened.foreign_wal_kept->string() +
                              " and the preferences are read as the file itself holds them");
    }
    return lock;
}

}  // namespace sortie::game
