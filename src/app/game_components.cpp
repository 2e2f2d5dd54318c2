/*
 * Builds a new component registry on each call by passing one object through the engine's, the
 * kits' and the game's registration functions in turn, then returns it by value.
 */
#include "app/game_components.hpp"

#include "combat/components.hpp"
#include "frontend/components.hpp"
#include "mission/components.hpp"
#include "platform/kits/components.hpp"
#include "services/components.hpp"

namespace sortie::app {

engine::ComponentRegistry game_component_registry() {
    engine::ComponentRegistry registry;
    engine::register_engine_components(registry);
    kits::register_kit_components(registry);
    mission::register_mission_components(registry);
    combat::register_combat_components(registry);
    frontend::register_frontend_components(registry);
    services::register_services_components(registry);
    return registry;
}

}  // namespace sortie::app
