/*
 * Plays out short fights in a stepped engine and checks what they leave behind: hit points, coins,
 * kill counts, objectives and the level result. The first group of tests puts single hazards, a
 * pickup and the minimap around a player built by the fixture. The second runs a mission scene
 * with its weapons against waves sent by a LevelManager. Each scene is set up first and then
 * advanced in frames or seconds, since components act on it during those calls. The kill and
 * headshot counters are static, so all kills within a test add to the same totals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/enemy_damage.hpp"
#include "combat/level_manager.hpp"
#include "combat_fixture.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "mission_scene.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/hazards.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/screen_pain.hpp"
#include "platform/kits/shooter/weapons.hpp"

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

    ReportingPlayer* player = nullptr;
};

TEST_F(FightTest, HealthPackHealsAHurtPlayerOnContactAndIsUsedUp) {
    auto& pack = engine().create_object("Pack").add_component<kits::HealthPickup>();
    pack.amount = 30.0f;
    pack.transform().set_position({0.5f, 0.0f, 0.0f});
    // The ref turns false once its object is destroyed, so it can still be asked after the pack is
    // gone, when the pack reference itself must not be used.
    const engine::ObjectRef pack_ref(pack.object());
    engine().run_frames(3);
    EXPECT_TRUE(pack_ref) << "a player at full health leaves it lying";

    auto& pain = player->object().add_component<kits::ScreenPain>();
    engine().step();
    // The pack has lain half a unit away since the first frame, so the lost health, not a new
    // contact, uses it up: 100 - 50 + 30 = 80.
    player->ApplyDamage(50.0f);
    engine().step();
    EXPECT_FLOAT_EQ(player->hit_points, 80.0f);
    EXPECT_FALSE(pack_ref);
    EXPECT_FLOAT_EQ(pain.intensity(), 1.0f);
    engine().run_for(1.0);
    EXPECT_FLOAT_EQ(pain.intensity(), 0.0f);
}

TEST_F(FightTest, MinimapShowsMarkersInRangeUntilRemoved) {
    auto& map = engine().create_object("Minimap").add_component<kits::Minimap>();
    map.center = player->object();
    map.range = 50.0f;
    player->transform().set_position({10.0f, 0.0f, 0.0f});
    // Player and enemy share x = 10, so the offset is 0 across and 20 ahead. The second enemy is
    // 70 away, beyond the range of 50.
    engine::SceneObject& near = spawn_enemy({10.0f, 0.0f, 20.0f});
    spawn_enemy({10.0f, 0.0f, 70.0f});
    const auto shown = map.markers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FLOAT_EQ(shown[0].offset.x, 0.0f);
    EXPECT_NEAR(shown[0].offset.y, 20.0f, 0.2f);  // a step closer already
    near.get_component<kits::MinimapItem>()->RemoveMarker();
    EXPECT_TRUE(map.markers().empty());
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
    // Standing still keeps the enemy inside the zone for the whole burn.
    burning.get_component<kits::EnemyAI>()->move_speed = 0.0f;
    auto& zone = engine().create_object("Fire").add_component<kits::DamageZone>();
    zone.transform().set_position({20.0f, 0.0f, 40.0f});
    zone.damage_per_second = 50.0f;
    engine().run_for(1.0);
    // One second at 50 per second takes half of 100 hit points; the tolerance allows for frame
    // timing.
    EXPECT_NEAR(damage_of(burning).hit_points, 50.0f, 1.5f);
    // In total 2.1 seconds of burning deal about 105 damage, just enough to kill.
    engine().run_for(1.1);
    EXPECT_TRUE(damage_of(burning).dead());
    // The zone's kill counts and pays like the mine's: two kills at 50 coins each.
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 2);
    EXPECT_EQ(gameplay->Coins(), 100);
}

// The gameplay scene's real pieces: level controller, gameplay manager, the game's player with its
// weapon list, and the wave controller with its enemies.
class RealFightTest : public mission::testing::MissionTest {
  protected:
    // Returns a snapshot of non-owning pointers, so call it again after a step that may send new
    // enemies.
    std::vector<combat::EnemyDamage*> living() const {
        std::vector<combat::EnemyDamage*> alive;
        for (auto* enemy : engine().find_objects_of_type<combat::EnemyDamage>()) {
            if (!enemy->dead()) {
                alive.push_back(enemy);
            }
        }
        return alive;
    }

    // The player turns to the enemy and pulls the trigger until it is down.
    static void shoot_down(const mission::testing::MissionScene& scene,
                           combat::EnemyDamage& enemy) {
        engine::SceneObject& body = scene.kit_player->object();
        kits::WeaponBehavior* gun = scene.weapons->current_weapon();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(gun, nullptr);
        // The frame limit turns an enemy that cannot be killed into a failed assertion instead of
        // an endless loop.
        for (int frame = 0; frame < 600 && !enemy.dead(); ++frame) {
            const engine::Vec3 to = enemy.transform().position() - body.transform().position();
            // Yaw 0 faces +z, so a target at x = -6, z = 30 from the player gives about -11.3
            // degrees. It is worked out anew each frame because enemies move.
            const float yaw = std::atan2(to.x, to.z) * 180.0f / 3.14159265f;
            body.transform().set_rotation(engine::Quat::from_euler({0.0f, yaw, 0.0f}));
            gun->Fire(body);
            engine::Engine::current().step();
        }
        ASSERT_TRUE(enemy.dead());
    }
};

TEST_F(RealFightTest, ShotsClearAWaveTheNextComesAndItsEnemyLosesTheLevel) {
    engine::preferences().set_int(core::kCurrentlevel, 3);
    const mission::testing::MissionScene scene = start(3);
    // Five objectives match the five enemies below: four in the first wave and one in the second.
    ASSERT_EQ(core::GameManager::Instance().Objectives, 5);

    engine::SceneObject& fifty = engine().create_object("Fifty");
    engine::SceneObject& hundred = engine().create_object("Hundred");
    auto& waves = engine().create_object("LevelManager").add_component<LevelManager>();
    waves.spawnenemies = {engine::ObjectRef(build_enemy_template(engine(), fifty, hundred))};
    const engine::Vec3 start_at = scene.primary_spawns[2]->transform().position();
    for (int i = 0; i < 5; ++i) {
        engine::SceneObject& point = engine().create_object("Point");
        // The points stand 30 ahead of the player's spawn, at x offsets -6, -3, 0, 3 and 6.
        point.transform().set_position(start_at +
                                       engine::Vec3{static_cast<float>(i * 3 - 6), 0.0f, 30.0f});
        waves.enemyspawnpoints.emplace_back(point);
    }
    waves.playerspawn = scene.primary_spawns[2];
    // This template gets no HealthPickup, so a dropped pack cannot heal the player and change the
    // outcome.
    waves.pickhealth = engine().create_template("Pack");
    engine().step();

    const auto first_wave = living();
    ASSERT_EQ(first_wave.size(), 4u);
    for (combat::EnemyDamage* enemy : first_wave) {
        shoot_down(scene, *enemy);
    }
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 4);
    // Each kill pays 50 and each headshot 100 more, so four kills with one headshot make 300. The
    // count is read back because where the shots land is not fixed here.
    EXPECT_EQ(scene.manager->Coins(), 50 * 4 + 100 * mission::GamePlayManager::HeadShoots);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 1);
    // One objective is still open, so clearing the first wave must not end the level.
    EXPECT_FALSE(scene.controller->level_decided());

    engine().step();
    const auto second_wave = living();
    ASSERT_EQ(second_wave.size(), 1u);

    // The player holds fire; the last enemy closes in and beats it down.
    run_game_seconds(60.0);
    EXPECT_TRUE(scene.kit_player->dead());
    EXPECT_EQ(core::GameManager::Instance().GameStatus, "Loose");
    EXPECT_TRUE(scene.controller->level_decided());
    // The death is logged once, although the game may run on for the rest of the 60 seconds.
    EXPECT_EQ(count_line("[info] dead"), 1);
    EXPECT_EQ(mission::GamePlayManager::Totalkills, 4);
    EXPECT_EQ(core::GameManager::Instance().Objectives, 1);
}

}  // namespace
}  // namespace sortie::testing
