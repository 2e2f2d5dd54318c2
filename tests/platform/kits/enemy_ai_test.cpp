/*
 * Checks when a shooter enemy becomes alerted and what it does afterwards. The fixture puts a
 * player at the origin and one enemy 16 units away, beyond its sight range of 10, so an alert has
 * to be provoked by moving the player, by a hit, or by a neighbour's call. Tests then run the
 * engine for a set time and read the distance walked and the player's remaining health.
 */
#include <gtest/gtest.h>

#include <string>

#include "fresh_engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {
namespace {

class EnemyAITest : public sortie::testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        player_ = &engine().create_object("Soldier").add_component<ShooterPlayer>();
        player_->hit_points = player_->max_hit_points = 100.0f;
        engine::SceneObject& body = engine().create_object("Grunt");
        // The numbers in this setup feed the expectations below: 16 units apart, 10 of sight, 4
        // units per second, blows from 1.8.
        body.transform().set_position({0.0f, 0.0f, 16.0f});
        enemy_ = &body.add_component<ShooterEnemy>();
        ai_ = &body.add_component<EnemyAI>();
        ai_->sight_range = 10.0f;
        ai_->move_speed = 4.0f;
        ai_->attack_range = 1.8f;
        ai_->attack_damage = 10.0f;
    }

    // Measured on the ground plane, leaving height out, to match how the enemy judges sight and
    // reach.
    [[nodiscard]] float enemy_distance() const {
        const engine::Vec3 offset =
            enemy_->transform().position() - player_->transform().position();
        return engine::Vec3{offset.x, 0.0f, offset.z}.length();
    }

    ShooterPlayer* player_ = nullptr;
    ShooterEnemy* enemy_ = nullptr;
    EnemyAI* ai_ = nullptr;
};

TEST_F(EnemyAITest, HoldsItsPostOutOfSightWhateverTheTimeScale) {
    engine::Time::set_scale(5.0f);
    engine().run_for(10.0);
    EXPECT_FALSE(ai_->alerted());
    EXPECT_FLOAT_EQ(enemy_distance(), 16.0f);
    EXPECT_FLOAT_EQ(player_->hit_points, 100.0f);
}

TEST_F(EnemyAITest, ASeenPlayerIsHuntedEvenAfterItStepsBackOutOfSight) {
    // On the ground the player is 9 units away, within sight. Counting the height of 10 it would
    // be about 13.5 and go unseen.
    player_->transform().set_position({0.0f, 10.0f, 7.0f});  // heights do not count
    engine().step();
    EXPECT_TRUE(ai_->alerted());
    player_->transform().set_position({0.0f, 0.0f, -30.0f});
    // The gap is now 46 units, so closing to 1.8 takes about 11 seconds at speed 4, leaving time
    // for blows.
    engine().run_for(20.0);
    EXPECT_NEAR(enemy_distance(), 1.8f, 0.01f);
    EXPECT_LT(player_->hit_points, 100.0f);
}

// The starts lie between about 4.7 and 9.5 units from the enemy, all within sight, so even the
// longest walk takes about 2 of the 6 seconds.
TEST_F(EnemyAITest, OnceInReachItStrikesWhereverItsWalkEnded) {
    // Walks that end a rounding error short of the attack range still end in blows.
    for (const engine::Vec3 start : {engine::Vec3{0.0f, 0.0f, 7.0f},
                                     {3.3f, 0.0f, 8.1f},
                                     {-6.7f, 0.0f, 9.3f},
                                     {5.9f, 0.0f, 13.7f},
                                     {-2.2f, 0.0f, 11.9f},
                                     {7.1f, 0.0f, 10.3f}}) {
        SCOPED_TRACE(std::to_string(start.x) + ", " + std::to_string(start.z));
        engine::Engine::reset();
        // The reset discards the objects of the previous round, so SetUp has to run again to renew
        // player_, enemy_ and ai_ before they are used.
        SetUp();
        player_->transform().set_position(start);
        engine().run_for(6.0);
        EXPECT_LT(player_->hit_points, 100.0f);
    }
}

TEST_F(EnemyAITest, AShotFromBeyondSightBringsItOn) {
    engine().step();
    Hit shot;
    shot.damage = 5.0f;
    shot.from_player = true;
    enemy_->ApplyDamage(shot);
    EXPECT_TRUE(ai_->alerted());
    engine().run_for(1.0);
    // One second at speed 4 brings 16 down to 12; the tolerance allows for frame steps.
    EXPECT_NEAR(enemy_distance(), 12.0f, 0.2f);
}

// The enemies stand in a row at x -12, 0, 8 and 16, too far from the player to see it. With a
// radius of 9, the one at 0 reaches 8, which in turn reaches 16, while -12 is 12 units from its
// closest neighbour. The calls spread within ApplyDamage itself, as no step follows it.
TEST_F(EnemyAITest, TheOneThatNoticesCallsItsNeighboursAndTheyPassTheCallOn) {
    const auto comrade = [&](const char* name, float x) -> EnemyAI& {
        engine::SceneObject& body = engine().create_object(name);
        body.transform().set_position({x, 0.0f, 16.0f});
        body.add_component<ShooterEnemy>();
        auto& ai = body.add_component<EnemyAI>();
        ai.sight_range = 10.0f;
        ai.call_radius = 9.0f;
        return ai;
    };
    ai_->call_radius = 9.0f;
    EnemyAI& near = comrade("Near", 8.0f);
    EnemyAI& relayed = comrade("Relayed", 16.0f);  // beyond the first call, within the second
    EnemyAI& far = comrade("Far", -12.0f);
    engine().step();
    Hit shot;
    shot.damage = 5.0f;
    shot.from_player = true;
    enemy_->ApplyDamage(shot);
    EXPECT_TRUE(near.alerted());
    EXPECT_TRUE(relayed.alerted());
    EXPECT_FALSE(far.alerted());
}

// The call radius stays at its default on both enemies, so even one unit apart the alert is not
// shared.
TEST_F(EnemyAITest, NoCallRadiusCallsNobody) {
    engine::SceneObject& body = engine().create_object("Beside");
    body.transform().set_position({1.0f, 0.0f, 16.0f});
    body.add_component<ShooterEnemy>();
    auto& beside = body.add_component<EnemyAI>();
    beside.sight_range = 10.0f;
    engine().step();
    Hit shot;
    shot.damage = 5.0f;
    enemy_->ApplyDamage(shot);
    EXPECT_TRUE(ai_->alerted());
    EXPECT_FALSE(beside.alerted());
}

}  // namespace
}  // namespace sortie::kits
