/*
 * Registers the twelve component kinds of this subsystem in one call, so a new kind needs its own
 * line here.
 */
#include "combat/components.hpp"

#include "combat/body_part.hpp"
#include "combat/curve_mover.hpp"
#include "combat/destroy_after.hpp"
#include "combat/enemy_damage.hpp"
#include "combat/enemy_spawners.hpp"
#include "combat/healthcanvas.hpp"
#include "combat/land_manager_ar.hpp"
#include "combat/level_manager.hpp"
#include "combat/object_rotator.hpp"
#include "combat/testenv.hpp"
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
    // CurveMover itself is not added: it has no kTypeName and only carries what these two share.
    registry.add<curveMove>();
    registry.add<offcurve>();
    registry.add<destroyAfter>();
    registry.add<TESTENV>();
    registry.add<ObjectRotator>();
}

}  // namespace sortie::combat
