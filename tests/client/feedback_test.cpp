/*
 * Fires real shots in a small engine scene and counts the short-lived effects an observer makes
 * from them. The fixture builds a player, a gun and one enemy, then steps the engine once. Each
 * test shoots through the weapon list, lets game time pass and calls observe() before it reads a
 * count, since the effects follow what that call sees of the engine.
 */
#include "client/feedback.hpp"

#include <gtest/gtest.h>

#include "combat/enemy_damage.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/player_controls.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::client {
namespace {

/// A soldier facing an enemy 8 m north whose kill shows its reward marker.
class FeedbackTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        {
            engine::Engine::ConstructionBatch batch(engine());
            engine::SceneObject& soldier = engine().create_object("Soldier");
            player_ = &soldier.add_component<kits::ShooterPlayer>();
            soldier.add_component<kits::MouseLook>();
            weapons_ = &soldier.add_component<kits::WeaponList>();
            engine::SceneObject& gun = engine().create_object("Gun", &soldier);
            auto& behaviour = gun.add_component<kits::WeaponBehavior>();
            // At 60 damage against 100 hit points one hit leaves 40 and a second kills, so the
            // first test can hit without a kill and the other needs two shots.
            behaviour.damage = 60.0f;
            behaviour.fire_interval = 0.1f;
            weapons_->weapons.emplace_back(gun);

            engine::SceneObject& body = engine().create_object("Grunt");
            body.transform().set_position({0.0f, 0.0f, 8.0f});
            enemy_ = &body.add_component<combat::EnemyDamage>();
            enemy_->hit_points = 100.0f;
            enemy_->body_radius = 0.6f;
            engine::SceneObject& marker = engine().create_object("Fifty", &body);
            // The marker starts inactive, so its turning on at the kill is a change that observe()
            // can notice.
            marker.set_active(false);
            enemy_->fifty = marker;
            engine().create_object("Fallen", &body).set_active(false);
        }
        engine().step();
    }

    kits::ShooterPlayer* player_ = nullptr;
    kits::WeaponList* weapons_ = nullptr;
    combat::EnemyDamage* enemy_ = nullptr;
};

TEST_F(FeedbackTest, EachShotFlashesAndAHitSparksOnWhatItStruck) {
    Feedback feedback;
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 0U);

    weapons_->PullTrigger();
    weapons_->ReleaseTrigger();
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 2U) << "the shot's flash and tracer, and the spark";
    EXPECT_TRUE(feedback.flashing(enemy_->object().id()));
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 2U) << "one shot is shown once";

    // A miss: the tracer with no spark.
    kits::PlayerControls::face(*player_, {8.0f, 0.0f, 0.0f}, 0.0f, true);
    // The wait outlasts the 0.1 s fire interval, so the gun can fire again, and also the first
    // shot's tracer and spark, so the next count holds the miss alone.
    engine().run_for(0.4);
    feedback.observe(engine());
    weapons_->PullTrigger();
    weapons_->ReleaseTrigger();
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 1U);
    EXPECT_FALSE(feedback.flashing(enemy_->object().id()));
    engine().run_for(1.0);
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 0U) << "effects fade with the game's time";
}

TEST_F(FeedbackTest, AKillsCoinsRiseOnceWhenItsMarkerShows) {
    Feedback feedback;
    weapons_->PullTrigger();
    engine().run_for(0.2);
    feedback.observe(engine());
    // The trigger is let go before it is pulled again, and 0.2 s have passed against an interval
    // of 0.1 s, so the second pull fires a new shot.
    weapons_->ReleaseTrigger();
    weapons_->PullTrigger();
    engine().step();
    ASSERT_TRUE(enemy_->dead());
    feedback.observe(engine());
    const std::size_t with_coins = feedback.live_effects();
    // This is a lower bound because effects of the first shot may still be live; the exact count
    // comes 0.5 s later, when the coins alone remain.
    EXPECT_GE(with_coins, 3U) << "tracer, spark and the rising coins";
    engine().run_for(0.5);
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 1U) << "the coins, seen once, still rising";
    engine().run_for(1.0);
    feedback.observe(engine());
    EXPECT_EQ(feedback.live_effects(), 0U);
}

}  // namespace
}  // namespace sortie::client
