#include "combat/enemy_damage.hpp"

#include <string>

#include "combat/level_manager.hpp"
#include "core/game_manager.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/minimap/minimap.hpp"

namespace sortie::combat {

float EnemyDamage::hipointhalthbar = 0.0f;

namespace {

// Published hit points outlive scenes on purpose (the bar keeps its last value), but not tests.
const bool class_wide_reset_registered =
    engine::Engine::register_class_wide_reset([] { EnemyDamage::hipointhalthbar = 0.0f; });

// A dead body is no longer a target: everything down to `depth` levels below gets the tag "no".
void retag(engine::SceneObject& object, int depth) {
    if (depth <= 0) {
        return;
    }
    for (engine::SceneObject* child : object.children()) {
        child->set_tag("no");
        retag(*child, depth - 1);
    }
}

}  // namespace

void EnemyDamage::describe(engine::Fields& fields) {
    kits::ShooterEnemy::describe(fields);
    fields("fifty", fifty);
}

void EnemyDamage::report_frame() {
    hipointhalthbar = hit_points;
}

void EnemyDamage::report_kill(const kits::Hit& /*hit*/) {
    engine::SceneObject& root = object();
    retag(root, kRetagDepth);
    if (engine::SceneObject* marker = fifty.get()) {
        marker->set_active(true);
    }
    if (mission::GamePlayManager* manager = mission::GamePlayManager::instance.get()) {
        manager->Coins(manager->Coins() + kKillReward);
    }
    if (engine::SceneObject* second = root.child(1)) {
        second->set_active(true);
    } else {
        gaps_.report(root, "the enemy has no second child to show on its kill");
    }
    --mission::GamePlayManager::TotalEnimes;
    core::GameManager::Instance().TaskComplete();
    --LevelManager::levelEnemies;
    --LevelManager::TotalEneimes;
    if (auto* item = root.get_component_in_children<kits::MinimapItem>(true)) {
        item->RemoveMarker();
    }
    ++mission::GamePlayManager::Totalkills;
}

}  // namespace sortie::combat
