#pragma once

namespace sortie::engine {
class ComponentRegistry;
}

namespace sortie::frontend {

/// Adds this subsystem's component kinds, under the names scene files use.
void register_frontend_components(engine::ComponentRegistry& registry);

}  // namespace sortie::frontend
