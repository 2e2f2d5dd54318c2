#include "combat/components.hpp"

#include "platform/engine/component_registry.hpp"

namespace sortie::combat {

void register_combat_components(engine::ComponentRegistry& /*registry*/) {}

}  // namespace sortie::combat
