/*
 * Checks what happens when an enemy is hit and killed: damage, coins, headshot rewards, and the
 * counters that the level's progress depends on. Most tests spawn a copy of the fixture's
 * template, deliver a hit by ray, by blast or straight to a body part, then compare the shared
 * counters with the values set beforehand. Those counters are static or belong to a singleton, so
 * they are set again for each test after the base fixture's first frame. The recurring rule is
 * that one death counts once, whichever part or kind of hit caused it. The last test follows an
 * enemy's hit points to the health bar.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "combat/body_part.hpp"
#include "combat/enemy_damage.hpp"
#include "combat/healthcanvas.hpp"
#include "combat/level_manager.hpp"
#include "combat_fixture.hpp"
#include "core/game_manager.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::testing {
namespace {

using combat::LevelManager;
using mission::GamePlayManager;

class KillAccountingTest : public CombatTest {
  protected:
    void SetUp() override {
        // Must come first: it runs the frame in which the gameplay manager resets the counters,
        // which would wipe out values set earlier.
        CombatTest::SetUp();
        core::GameManager::Instance().Objectives = 5;
        GamePlayManager::TotalEnimes = 5;
        LevelManager::TotalEneimes = 5;
        // Kept different from the totals so that a mix-up between the level's count and the
        // overall ones shows.
        LevelManager::levelEnemies = 3;
    }

    // Everything one kill moves, measured from the counters SetUp sets.
    void expect_one_kill_counted() const {
        // Relies on the kill count being 0 after the reset. The remaining counters each drop by
        // one, and the controller is asked for a single check, so a death handled twice fails
        // here.
        EXPECT_EQ(GamePlayManager::Totalkills, 1);
        EXPECT_EQ(GamePlayManager::TotalEnimes, 4);
        EXPECT_EQ(LevelManager::TotalEneimes, 4);
        EXPECT_EQ(LevelManager::levelEnemies, 2);
        EXPECT_EQ(core::GameManager::Instance().Objectives, 4);
        EXPECT_EQ(controller->checks, 1);
    }
};

TEST_F(KillAccountingTest, AimedBodyShotThatKillsPaysAndCountsOnce) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 10.0f});
    kits::Hit shot = player_hit(100.0f, {0.0f, 1.0f, 0.0f});
    // The ray runs at height 1.0 through the torso's centre. It passes under the head, whose
    // lowest point is 1.7 - 0.2 = 1.5, so no headshot can occur.
    ASSERT_TRUE(kits::fire_ray({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, shot));

    EXPECT_EQ(gameplay->Coins(), 50);
    expect_one_kill_counted();
    EXPECT_EQ(GamePlayManager::HeadShoots, 0);
    EXPECT_TRUE(fifty->active_self());
    EXPECT_FALSE(hundred->active_self());
    // Child 1 is the mark, because the template creates it between the torso and the head.
    // Reordering those children would change what a kill shows.
    EXPECT_TRUE(enemy.child(1)->active_self());
    EXPECT_FALSE(enemy.get_component<kits::MinimapItem>()->has_marker());
    EXPECT_TRUE(damage_of(enemy).dead());
    EXPECT_EQ(damage_of(enemy).hit_points, 0.0f);
    // A kill retags the enemy's children as "no" but does not give that tag to the root.
    EXPECT_EQ(enemy.tag(), "Untagged");
    EXPECT_EQ(enemy.child(0)->tag(), "no");

    // Shooting the fallen body changes nothing.
    kits::fire_ray({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, shot);
    // A second payment would make this 100.
    EXPECT_EQ(gameplay->Coins(), 50);
    expect_one_kill_counted();
}

// One way of killing through the head and its expected reward. Coins are 50 for the kill plus 100
// if it counts as a headshot.
struct HeadshotCase {
    const char* name;
    float distance;
    bool from_player;
    bool explosion;
    int coins;
    int headshots;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeadshotCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HeadshotCase& c, std::ostream* out) {
    *out << c.name;
}

class HeadshotTest : public KillAccountingTest,
                     public ::testing::WithParamInterface<HeadshotCase> {};

TEST_P(HeadshotTest, KillThroughTheHead) {
    const HeadshotCase& c = GetParam();
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, c.distance});
    // The head sits 1.7 up and 0.3 ahead of the root; the attacker stands level with it.
    kits::Hit hit = player_hit(150.0f, {0.0f, 1.7f, 0.3f});
    // Overrides the true that player_hit sets, for the row where someone else fires.
    hit.from_player = c.from_player;
    hit.is_explosion = c.explosion;
    // Delivered straight to the head, so the outcome does not depend on a ray finding it. At
    // distance 10 the head is at z = 10.3 and the attacker at 0.3, exactly 10 apart.
    part_of(enemy, "Head").ReceiveHit(hit);

    EXPECT_EQ(gameplay->Coins(), c.coins);
    EXPECT_EQ(GamePlayManager::HeadShoots, c.headshots);
    EXPECT_EQ(hundred->active_self(), c.headshots == 1);
    EXPECT_TRUE(fifty->active_self());
    expect_one_kill_counted();
    // The head is the part with a sound clip, so the number of plays equals the number of credited
    // headshots.
    EXPECT_EQ(engine().audio().plays().size(), static_cast<std::size_t>(c.headshots));
}

// The first two rows differ by distance alone and place the limit from 10 up to below 15. The last
// two stand at 5, well within range, so the explosion or the shooter must be what denies the
// reward. The names become part of the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, HeadshotTest,
                         ::testing::Values(HeadshotCase{"PlayerFrom10", 10.0f, true, false, 150, 1},
                                           HeadshotCase{"PlayerFrom15", 15.0f, true, false, 50, 0},
                                           HeadshotCase{"PlayerExplosion", 5.0f, true, true, 50, 0},
                                           HeadshotCase{"NotThePlayer", 5.0f, false, false, 50, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KillAccountingTest, BlastThroughTheHeadPaysTheKillOnly) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 3.0f});
    // The attacker is 1.3 from the head, a range at which a shot would earn the headshot, so the
    // distance is not what withholds it.
    kits::Hit blast = player_hit(500.0f, {0.0f, 1.7f, 2.0f});
    // Centred on the head, so the head is the part nearest the blast.
    EXPECT_EQ(kits::explode({0.0f, 1.7f, 3.3f}, 2.0f, blast), 1);
    EXPECT_TRUE(damage_of(enemy).dead());
    EXPECT_EQ(gameplay->Coins(), 50);
    EXPECT_EQ(GamePlayManager::HeadShoots, 0);
    expect_one_kill_counted();
}

TEST_F(KillAccountingTest, BlastHitsEachEnemyOnceThroughItsNearestPart) {
    engine::SceneObject& left = spawn_enemy({-1.0f, 0.0f, 40.0f});
    engine::SceneObject& right = spawn_enemy({1.0f, 0.0f, 40.0f});
    kits::Hit blast = player_hit(30.0f, {0.0f, 0.0f, 30.0f});
    EXPECT_EQ(kits::explode({0.0f, 0.0f, 40.0f}, 3.0f, blast), 2);
    // Torso and head are about 1.4 and 2.0 from the centre, both inside the radius of 3. One hit
    // leaves 100 - 30 = 70; hitting through both parts would leave 40.
    EXPECT_FLOAT_EQ(damage_of(left).hit_points, 70.0f);
    EXPECT_FLOAT_EQ(damage_of(right).hit_points, 70.0f);
    // The blast is 40 units away from both enemies, so it reports none hit.
    EXPECT_EQ(kits::explode({0.0f, 0.0f, 80.0f}, 3.0f, blast), 0);
}

TEST_F(KillAccountingTest, HeadshotMayStartThePlayersSlowMotion) {
    auto& player = engine().create_object("Player").add_component<kits::ShooterPlayer>();
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 5.0f});
    // A chance of 1 takes the luck out of the test.
    part_of(enemy, "Head").slow_motion_kill_chance = 1.0f;
    part_of(enemy, "Head").ReceiveHit(player_hit(100.0f, {0.0f, 1.7f, 0.3f}));
    EXPECT_EQ(GamePlayManager::HeadShoots, 1);
    EXPECT_TRUE(player.in_slow_motion());
}

TEST_F(KillAccountingTest, DeadEnemyStillPaysAnUncreditedHeadOnce) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 5.0f});
    // Kills through the torso, which leaves the head's own reward unclaimed.
    part_of(enemy, "Torso").ReceiveHit(player_hit(100.0f, {0.0f, 1.0f, 0.0f}));
    ASSERT_EQ(gameplay->Coins(), 50);

    part_of(enemy, "Head").ReceiveHit(player_hit(1.0f, {0.0f, 1.7f, 0.0f}));
    part_of(enemy, "Head").ReceiveHit(player_hit(1.0f, {0.0f, 1.7f, 0.0f}));
    // 50 for the kill and 100 for the first head hit. The second head hit adds nothing, and
    // neither of them moves the kill counters.
    EXPECT_EQ(gameplay->Coins(), 150);
    EXPECT_EQ(GamePlayManager::HeadShoots, 1);
    expect_one_kill_counted();

    // Enabled again, the part may pay again.
    enemy.find_child("Head")->set_active(false);
    // Being enabled is what clears the part's record of having paid, so an enemy that is switched
    // off and on starts afresh.
    enemy.find_child("Head")->set_active(true);
    part_of(enemy, "Head").ReceiveHit(player_hit(1.0f, {0.0f, 1.7f, 0.0f}));
    EXPECT_EQ(GamePlayManager::HeadShoots, 2);
}

TEST_F(KillAccountingTest, DamageEqualToHitPointsKillsAndLessDoesNot) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 20.0f});
    // 99.5 and 0.5 are exact in binary floating point, so the two hits add up to 100 without
    // rounding and test the boundary itself.
    part_of(enemy, "Torso").ReceiveHit(player_hit(99.5f, {}));
    EXPECT_FALSE(damage_of(enemy).dead());
    EXPECT_EQ(GamePlayManager::Totalkills, 0);
    part_of(enemy, "Torso").ReceiveHit(player_hit(0.5f, {}));
    EXPECT_TRUE(damage_of(enemy).dead());
    expect_one_kill_counted();
}

TEST_F(KillAccountingTest, MultiplierScalesOnlyThePlayersHits) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 20.0f});
    part_of(enemy, "Torso").damage_multiplier = 3.0f;
    part_of(enemy, "Torso").ReceiveHit(player_hit(10.0f, {}));
    // 10 × 3 = 30 off the starting 100.
    EXPECT_FLOAT_EQ(damage_of(enemy).hit_points, 70.0f);
    kits::Hit other = player_hit(10.0f, {});
    other.from_player = false;
    part_of(enemy, "Torso").ReceiveHit(other);
    // Another shooter's 10 is taken unscaled; with the multiplier this would be 40.
    EXPECT_FLOAT_EQ(damage_of(enemy).hit_points, 60.0f);
}

TEST_F(KillAccountingTest, SneakAttackDeathIsCountedOnce) {
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 0.0f});
    // The enemy faces +z; the player strikes from behind with a blow that alone would not kill.
    kits::Hit blow = player_hit(10.0f, {0.0f, 1.0f, -1.0f});
    // Melee from behind kills outright, although 10 damage would otherwise leave 90 hit points.
    blow.is_melee = true;
    part_of(enemy, "Torso").ReceiveHit(blow);
    EXPECT_TRUE(damage_of(enemy).dead());
    EXPECT_EQ(damage_of(enemy).hit_points, 0.0f);
    EXPECT_EQ(gameplay->Coins(), 50);
    // The blow and the forced death belong to one event and must not both be counted.
    expect_one_kill_counted();
}

TEST_F(KillAccountingTest, MissingPiecesSkipOnlyTheirOwnStep) {
    // No gameplay manager, no fifty, no second child, no minimap item: the rest still runs.
    engine().destroy(gameplay->object());
    // After the destroy above, the gameplay pointer must not be used again, which is why no coins
    // are checked in this test.
    engine::SceneObject& root = engine().create_template("Bare");
    auto& ai = root.add_component<kits::EnemyAI>();
    root.add_component<combat::EnemyDamage>();
    engine::SceneObject& only = engine().create_object("Only", &root);
    only.add_component<combat::BodyPart>().enemy = &ai;
    engine::SceneObject& enemy = engine().instantiate(root, {}, engine::Quat::identity());
    engine().step();

    part_of(enemy, "Only").ReceiveHit(player_hit(100.0f, {}));
    // The counters move without a gameplay manager in the scene because they are static.
    expect_one_kill_counted();
    EXPECT_EQ(log_lines().back(),
              "[error] EnemyDamage on \"Bare\": the enemy has no second child to show on its kill");
}

TEST_F(KillAccountingTest, PartWithoutItsEnemyIsIgnoredWithAnInformationLine) {
    engine::SceneObject& loose = engine().create_object("Loose");
    // The part has no enemy to pass the damage to, so the hit is dropped before anything is
    // counted.
    loose.add_component<combat::BodyPart>().ReceiveHit(player_hit(100.0f, {}));
    EXPECT_EQ(log_lines().back(),
              "[info] BodyPart on \"Loose\" was hit without a reference to its enemy");
    EXPECT_EQ(GamePlayManager::Totalkills, 0);
}

TEST_F(KillAccountingTest, RetagReachesNineLevelsAndNoFurther) {
    engine::SceneObject& root = engine().create_object("Deep");
    auto& ai = root.add_component<kits::EnemyAI>();
    root.add_component<combat::EnemyDamage>();
    root.set_tag("Enemy");
    std::vector<engine::SceneObject*> levels;
    engine::SceneObject* at = &root;
    // Builds a single chain L1 to L10, each the child of the one before, so levels[0] is depth 1
    // and levels[9] is depth 10.
    for (int depth = 1; depth <= 10; ++depth) {
        at = &engine().create_object("L" + std::to_string(depth), at);
        at->set_tag("Enemy");
        levels.push_back(at);
    }
    // A sibling of L1, there to show that the retagging covers other branches too. It also serves
    // as the second child that a kill shows.
    engine().create_object("Second", &root).set_tag("Enemy");
    levels[0]->add_component<combat::BodyPart>().enemy = &ai;
    engine().step();

    levels[0]->get_component<combat::BodyPart>()->ReceiveHit(player_hit(100.0f, {}));
    EXPECT_EQ(root.tag(), "Enemy");
    for (int depth = 1; depth <= 9; ++depth) {
        EXPECT_EQ(levels[static_cast<std::size_t>(depth - 1)]->tag(), "no") << depth;
    }
    // Depth 10 lies one past the limit and keeps its tag.
    EXPECT_EQ(levels[9]->tag(), "Enemy");
    EXPECT_EQ(root.child(1)->tag(), "no");
}

TEST_F(KillAccountingTest, HealthBarFollowsThePublishedHitPoints) {
    engine::SceneObject& canvas = engine().create_object("HealthCanvas");
    auto& fill = canvas.add_component<engine::Image>();
    auto& bar = canvas.add_component<combat::HEALTHCANVAS>();
    bar.healthfill = &fill;

    for (const auto& [published, fraction] :
         {std::pair{100.0f, 0.5f}, {200.0f, 1.0f}, {250.0f, 1.0f}, {0.0f, 0.0f}}) {
        // Written directly while no enemy has been spawned to publish a value. The bar divides by
        // 200 and stops at full: 100 gives 0.5, and 250 gives 1 rather than 1.25.
        combat::EnemyDamage::hipointhalthbar = published;
        engine().step();
        EXPECT_FLOAT_EQ(fill.fill_amount(), fraction) << published;
    }

    // The one enemy in the scene publishes its hit points, and 0 from its death on.
    engine::SceneObject& enemy = spawn_enemy({0.0f, 0.0f, 30.0f});
    damage_of(enemy).hit_points = 150.0f;
    // The bar steps before the enemy in a frame, so it shows the value a frame later.
    engine().run_frames(2);
    // 150 / 200.
    EXPECT_FLOAT_EQ(fill.fill_amount(), 0.75f);
    part_of(enemy, "Torso").ReceiveHit(player_hit(500.0f, {}));
    engine().run_frames(3);
    // The 500 damage far exceeds the 150 left, yet the published value stops at 0 instead of going
    // negative.
    EXPECT_FLOAT_EQ(fill.fill_amount(), 0.0f);
    EXPECT_FLOAT_EQ(bar.currenthealth, 0.0f);
}

}  // namespace
}  // namespace sortie::testing
