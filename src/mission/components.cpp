#include "mission/components.hpp"

#include "mission/cut_scen_manager_scripts.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "mission/game_player.hpp"
#include "mission/game_tutorial.hpp"
#include "mission/type_writer.hpp"
#include "platform/engine/component_registry.hpp"

namespace sortie::mission {

void register_mission_components(engine::ComponentRegistry& registry) {
    registry.add<GameController>();
    registry.add<GamePlayManager>();
    // Replaces the kit's plain player, registered before this: every "ShooterPlayer" a scene
    // places reports the level's loss.
    registry.add<GamePlayer>();
    registry.add<TypeWriter>();
    registry.add<CutScenManagerScripts>();
    registry.add<GameTutorial>();
}

}  // namespace sortie::mission
