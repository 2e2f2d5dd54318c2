#include "platform/kits/components.hpp"

#include "platform/engine/component_registry.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {

void register_kit_components(engine::ComponentRegistry& registry) {
    registry.add<ShooterPlayer>();
}

}  // namespace sortie::kits
