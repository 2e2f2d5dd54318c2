#pragma once

namespace sortie::engine {
class ComponentRegistry;
}

namespace sortie::mission {

/// Adds this subsystem's component kinds, under the names scene files use.
void register_mission_components(engine::ComponentRegistry& registry);

}  // namespace sortie::mission
