/*
 * Enters the thirteen component types of the shooter and minimap kits in the registry the caller
 * passes, and keeps nothing itself. Each type is a template argument, so its full definition must
 * be included above. A new kit component therefore needs both its header and its own add line
 * here.
 */
#include "platform/kits/components.hpp"

#include "platform/engine/component_registry.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/camera_control.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/hazards.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/screen_pain.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::kits {

void register_kit_components(engine::ComponentRegistry& registry) {
    registry.add<ShooterPlayer>();
    registry.add<MouseLook>();
    registry.add<EnemyAI>();
    registry.add<HealthPickup>();
    registry.add<Mine>();
    registry.add<DamageZone>();
    registry.add<PlayerCamera>();
    registry.add<ScreenPain>();
    registry.add<MinimapItem>();
    registry.add<Minimap>();
    registry.add<WeaponBehavior>();
    registry.add<WeaponList>();
    registry.add<CameraControl>();
}

}  // namespace sortie::kits
