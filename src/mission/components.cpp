#include "mission/components.hpp"

#include "mission/game_play_manager.hpp"
#include "platform/engine/component_registry.hpp"

namespace sortie::mission {

void register_mission_components(engine::ComponentRegistry& registry) {
    registry.add<GamePlayManager>();
}

}  // namespace sortie::mission
