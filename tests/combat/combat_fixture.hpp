#pragma once

#include <string>
#include <vector>

#include "combat/body_part.hpp"
#include "combat/enemy_damage.hpp"
#include "combat/level_manager.hpp"
#include "core/game_manager.hpp"
#include "core/level_controller.hpp"
#include "fresh_engine.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::testing {

/// A player whose death is reported as the loss of the level, as the game's own player does.
class ReportingPlayer : public kits::ShooterPlayer {
  protected:
    void report_death() override { core::report_player_death(); }
};

/// Stands in for the level controller: counts the checks it is asked for.
class CountingController : public engine::Component, public core::LevelController {
  public:
    int checks = 0;
    int loss_checks = 0;
    void OnLevelCheck(std::int32_t reasonIndex) override {
        ++checks;
        if (core::GameManager::Instance().GameStatus == "Loose") {
            ++loss_checks;
        }
        (void)reasonIndex;
    }
    void SwitchPlayer(std::int32_t, bool) override {}
    void SetTimerPaused(bool) override {}
};

/// An enemy template built the way enemy objects are: damage and AI on the root, a torso and a
/// head part (a little ahead of the torso, where a shot from the front meets it first), a second
/// child shown on the kill, a minimap item.
inline engine::SceneObject& build_enemy_template(engine::Engine& world, engine::ObjectRef fifty,
                                                 engine::ObjectRef hundred) {
    engine::SceneObject& root = world.create_template("Enemy");
    auto& ai = root.add_component<kits::EnemyAI>();
    auto& damage = root.add_component<combat::EnemyDamage>();
    damage.fifty = fifty;
    root.add_component<kits::MinimapItem>();

    engine::SceneObject& torso = world.create_object("Torso", &root);
    torso.transform().set_local_position({0.0f, 1.0f, 0.0f});
    auto& torso_part = torso.add_component<combat::BodyPart>();
    torso_part.enemy = &ai;
    torso_part.radius = 0.4f;

    engine::SceneObject& mark = world.create_object("KillMark", &root);
    mark.set_active(false);

    engine::SceneObject& head = world.create_object("Head", &root);
    head.transform().set_local_position({0.0f, 1.7f, 0.3f});
    auto& head_part = head.add_component<combat::BodyPart>();
    head_part.enemy = &ai;
    head_part.radius = 0.2f;
    head_part.headshot_sound = engine::SoundClip{"headshot"};
    head_part.hundred = hundred;
    return root;
}

/// A small gameplay scene: gameplay manager, a counting level controller and the enemy template.
class CombatTest : public FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        engine::SceneObject& manager = engine().create_object("GamePlay");
        gameplay = &manager.add_component<mission::GamePlayManager>();
        engine::SceneObject& controller_object = engine().create_object("GameController");
        controller_object.set_tag("GameController");
        controller = &controller_object.add_component<CountingController>();
        fifty = &engine().create_object("Fifty");
        fifty->set_active(false);
        hundred = &engine().create_object("Hundred");
        hundred->set_active(false);
        enemy_template = &make_enemy_template();
        // The gameplay manager's first run resets the level's counters, as every level start
        // does; tests set their own after it.
        engine().step();
    }

    engine::SceneObject& make_enemy_template() {
        return build_enemy_template(engine(), fifty, hundred);
    }

    engine::SceneObject& spawn_enemy(engine::Vec3 at) {
        engine::SceneObject& copy =
            engine().instantiate(*enemy_template, at, engine::Quat::identity());
        engine().step();
        return copy;
    }

    static combat::EnemyDamage& damage_of(engine::SceneObject& enemy) {
        return *enemy.get_component<combat::EnemyDamage>();
    }
    static combat::BodyPart& part_of(engine::SceneObject& enemy, const char* name) {
        return *enemy.find_child(name)->get_component<combat::BodyPart>();
    }

    static kits::Hit player_hit(float damage, engine::Vec3 from) {
        kits::Hit hit;
        hit.damage = damage;
        hit.attacker_position = from;
        hit.from_player = true;
        return hit;
    }

    mission::GamePlayManager* gameplay = nullptr;
    CountingController* controller = nullptr;
    engine::SceneObject* fifty = nullptr;
    engine::SceneObject* hundred = nullptr;
    engine::SceneObject* enemy_template = nullptr;
};

}  // namespace sortie::testing
