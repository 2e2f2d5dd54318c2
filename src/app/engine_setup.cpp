/*
 * Points an engine at one data directory, so that its data path, log file and preference store all
 * come from the same place.
 */
#include "app/engine_setup.hpp"

#include "platform/storage/preference_store.hpp"

namespace sortie::app {

void set_up_engine(engine::Engine& engine, const std::filesystem::path& data_dir) {
    engine.application().data_path = data_dir;
    engine.logger().enable_memory(false);
    engine.logger().enable_standard_error(true);
    engine.logger().open_file(data_dir / kLogFileName);
    engine.set_preferences(storage::PreferenceStore::open(data_dir / kPreferenceFileName));
}

}  // namespace sortie::app
