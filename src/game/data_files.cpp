#include "game/data_files.hpp"

#include <utility>

#include "game/engine_setup.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::game {

void open_data_files(engine::Engine& engine, const std::filesystem::path& data_dir) {
    engine.application().data_path = data_dir;
    const std::filesystem::path log_file = data_dir / kLogFileName;
    storage::create_private_file(log_file);  // the log library would make it readable by all
    engine.logger().open_file(log_file);

    const std::filesystem::path preference_file = data_dir / kPreferenceFileName;
    auto opened = storage::PreferenceStore::open_keeping_unreadable(preference_file);
    engine.set_preferences(std::move(opened.store));
    if (opened.kept_aside) {
        engine.logger().error("Preference file " + preference_file.string() + " is unreadable (" +
                              opened.problem + "); it was kept as " + opened.kept_aside->string() +
                              " and the game starts with fresh preferences");
    }
}

}  // namespace sortie::game
