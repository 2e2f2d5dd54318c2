#include <gtest/gtest.h>

#include <vector>

#include "combat/enemy_damage.hpp"
#include "combat/level_manager.hpp"
#include "combat_fixture.hpp"
#include "core/game_manager.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/hazards.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/mouse_look.hpp"

namespace sortie::testing {
namespace {

using combat::LevelManager;

class FightTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        engine::SceneObject& player_object = engine().create_object("Player");
        player = &player_object.add_component<ReportingPlayer>();
        player_object.add_component<kits::MouseLook>();
        engine::preferences().set_int("Currentlevel", 3);
    }

    std::vector<combat::EnemyDamage*> living() const {
        std::vector<combat::EnemyDamage*> alive;
        for (auto* enemy : engine().find_objects_of_type<combat::EnemyDamage>()) {
            if (!enemy->dead()) {
                alive.push_back(enemy);
            }
        }
        return alive;
    }

    // The player aims at the torso and fires until the enemy is down.
    void shoot_down(combat::EnemyDamage& enemy) {
        const engine::Vec3 eye = player->transform().position() + engine::Vec3{0.0f, 1.0f, 0.0f};
        for (int shot = 0; shot < 10 && !enemy.dead(); ++shot) {
            const engine::Vec3 torso =
                enemy.transform().position() + engine::Vec3{0.0f, 1.0f, 0.0f};
            kits::Hit hit = player_hit(40.0f, eye);
            hit.attacker = player->object();
            ASSERT_TRUE(kits::fire_ray(eye, torso - eye, 200.0f, hit));
            engine().step();
        }
    }

    ReportingPlayer* player = nullptr;
};

TEST_F(FightTest, ShotsClearAWaveTheNextComesAndItsEnemyKillsThePlayer) {
    core::GameManager::Instance().CurrentLevel = 3;
    core::GameManager::Instance().Objectives = 5;
    auto& waves = engine().create_object("LevelManager").add_component<LevelManager>();
    waves.spawnenemies = {engine::ObjectRef(enemy_template)};
    for (int i = 0; i < 5; ++i) {
        engine::SceneObject& point = engine().create_object("Point");
        point.transform().set_position({static_cast<float>(i * 3 - 6), 0.0f, 30.0f});
        waves.enemyspawnpoints.emplace_back(point);
    }
    waves.playerspawn = engine().create_object("PlayerSpawn");
    waves.pickhealth = engine().create_template("Pack");
    engine().step();

    ASSERT_EQ(living().size(), 4u);
    for (combat::EnemyDamage* enemy : living()) {
        shoot_down(*enemy);
    }
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 4);
    EXPECT_EQ(gameplay->Coins(), 200);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 1);

    engine().step();
    const auto second_wave = living();
    ASSERT_EQ(second_wave.size(), 1u);
    EXPECT_NEAR(second_wave[0]->transform().position().x, 6.0f, 0.2f);  // point 4, a step on

    // The player holds fire; the last enemy closes in and beats it down.
    const float start_distance = engine::Vec3::distance(second_wave[0]->transform().position(),
                                                        player->transform().position());
    engine().run_for(2.0);
    EXPECT_LT(engine::Vec3::distance(second_wave[0]->transform().position(),
                                     player->transform().position()),
              start_distance - 5.0f);
    engine().run_for(30.0);
    EXPECT_TRUE(player->dead());
    EXPECT_EQ(core::GameManager::Instance().GameStatus, "Loose");
    EXPECT_EQ(controller->loss_checks, 1);
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 4);
}

TEST_F(FightTest, HealthPackHealsAHurtPlayerOnContactAndIsUsedUp) {
    auto& pack = engine().create_object("Pack").add_component<kits::HealthPickup>();
    pack.amount = 30.0f;
    pack.transform().set_position({0.5f, 0.0f, 0.0f});
    const engine::ObjectRef pack_ref(pack.object());
    engine().run_frames(3);
    EXPECT_TRUE(pack_ref) << "a player at full health leaves it lying";

    player->ApplyDamage(50.0f);
    engine().step();
    EXPECT_FLOAT_EQ(player->hit_points, 80.0f);
    EXPECT_FALSE(pack_ref);
}

TEST_F(FightTest, MineBlastIsThePlayersKillAndAZoneBurnsAsNobodys) {
    engine::SceneObject& walker = spawn_enemy({0.0f, 0.0f, 5.0f});
    auto& mine = engine().create_object("Mine").add_component<kits::Mine>();
    mine.transform().set_position({0.0f, 0.0f, 3.5f});
    const engine::ObjectRef mine_ref(mine.object());
    engine().run_for(1.0);  // the enemy walks onto it
    EXPECT_FALSE(mine_ref);
    EXPECT_TRUE(damage_of(walker).dead());
    EXPECT_EQ(gameplay->Coins(), 50);
    EXPECT_EQ(mission::GamePlayManager::HeadShoots, 0);

    engine::SceneObject& burning = spawn_enemy({20.0f, 0.0f, 40.0f});
    burning.get_component<kits::EnemyAI>()->move_speed = 0.0f;
    auto& zone = engine().create_object("Fire").add_component<kits::DamageZone>();
    zone.transform().set_position({20.0f, 0.0f, 40.0f});
    zone.damage_per_second = 50.0f;
    engine().run_for(1.0);
    EXPECT_NEAR(damage_of(burning).hit_points, 50.0f, 1.5f);
    engine().run_for(1.1);
    EXPECT_TRUE(damage_of(burning).dead());
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 2);
    EXPECT_EQ(gameplay->Coins(), 100);
}

}  // namespace
}  // namespace sortie::testing
