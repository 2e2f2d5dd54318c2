#include "services/components.hpp"

#include "platform/engine/component_registry.hpp"

namespace sortie::services {

void register_services_components(engine::ComponentRegistry& /*registry*/) {}

}  // namespace sortie::services
