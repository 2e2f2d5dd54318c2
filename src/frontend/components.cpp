#include "frontend/components.hpp"

#include "platform/engine/component_registry.hpp"

namespace sortie::frontend {

void register_frontend_components(engine::ComponentRegistry& /*registry*/) {}

}  // namespace sortie::frontend
