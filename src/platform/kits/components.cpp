#include "platform/kits/components.hpp"

#include "platform/engine/component_registry.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {

void register_kit_components(engine::ComponentRegistry& registry) {
    registry.add<ShooterPlayer>();
    registry.add<MouseLook>();
}

}  // namespace sortie::kits
