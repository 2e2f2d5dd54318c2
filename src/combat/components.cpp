#include "combat/components.hpp"

#include "combat/body_part.hpp"
#include "combat/enemy_damage.hpp"
#include "combat/enemy_spawners.hpp"
#include "combat/health_bar.hpp"
#include "combat/level_manager.hpp"
#include "combat/movers.hpp"
#include "platform/engine/component_registry.hpp"

namespace sortie::combat {

void register_combat_components(engine::ComponentRegistry& registry) {
    registry.add<LevelManager>();
    registry.add<EnemisSpawn>();
    registry.add<EnemyWaveManager>();
    registry.add<EnemyDamage>();
    registry.add<BodyPart>();
    registry.add<HEALTHCANVAS>();
    registry.add<LandManagerAR>();
    registry.add<curveMove>();
    registry.add<offcurve>();
    registry.add<destroyAfter>();
    registry.add<TESTENV>();
    registry.add<ObjectRotator>();
}

}  // namespace sortie::combat
