/*
 * Turns scene values into names to load and prepares the session once. The initialised flag is set
 * last, after the progress is loaded and the stored values are held in range, and later calls
 * return at once.
 */
#include "frontend/scenes.hpp"

#include <memory>
#include <string>

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "core/stored_values.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

std::string_view scene_name(Scenes scene) {
    const std::string_view name = engine::enum_name(scene);
    if (name.empty()) {
        engine::Log::error("Scenes: no scene has the value " +
                           std::to_string(static_cast<std::int32_t>(scene)));
    }
    return name;
}

void InitializeGame() {
    core::GameManager& session = core::GameManager::Instance();
    if (session.Initialized) {
        return;
    }
    // Made before LoadProgress, which needs a current record to fill.
    core::SaveData::Instance = std::make_unique<core::SaveData>();
    core::SaveLoad::LoadProgress();
    core::HoldStoredValuesInRange(engine::preferences());
    session.Initialized = true;
}

}  // namespace sortie::frontend
