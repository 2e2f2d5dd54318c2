/*
 * Fills one registry from the engine, the kits and the game's subsystems, then installs the loss
 * feedback.
 */
#include "game/game_components.hpp"

#include "combat/components.hpp"
#include "frontend/components.hpp"
#include "mission/components.hpp"
#include "platform/kits/components.hpp"
#include "services/components.hpp"
#include "services/loss_feedback.hpp"

namespace sortie::game {

engine::ComponentRegistry game_component_registry() {
    engine::ComponentRegistry registry;
    engine::register_engine_components(registry);
    kits::register_kit_components(registry);
    // Must stay after the kit components: the mission's GamePlayer replaces the kit player
    // registered under the same name.
    mission::register_mission_components(registry);
    combat::register_combat_components(registry);
    frontend::register_frontend_components(registry);
    services::register_services_components(registry);
    services::install_loss_feedback();
    return registry;
}

}  // namespace sortie::game
