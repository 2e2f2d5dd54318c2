#pragma once

namespace sortie::engine {
class ComponentRegistry;
}

namespace sortie::combat {

/// Adds this subsystem's component kinds, under the names scene files use.
void register_combat_components(engine::ComponentRegistry& registry);

}  // namespace sortie::combat
