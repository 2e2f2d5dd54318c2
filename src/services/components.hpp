#pragma once

namespace sortie::engine {
class ComponentRegistry;
}

namespace sortie::services {

/// Adds this subsystem's component kinds, under the names scene files use.
void register_services_components(engine::ComponentRegistry& registry);

}  // namespace sortie::services
