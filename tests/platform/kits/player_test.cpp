/*
 * Covers the shooter kit's player, weapons, controls and camera switch. Player tests use a
 * subclass that writes down the report hooks, which shows both that a hook ran and what state the
 * player was in at that moment. Weapon tests build a player with four guns facing a target, pull
 * the trigger and let engine time pass, then compare shots fired with health lost. Many
 * expectations depend on the order of steps, since some effects are immediate and others appear
 * only once the engine has stepped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/camera_control.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/player_controls.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::kits {
namespace {

using ::testing::ElementsAre;

/// Records what the kit reports and what it had done by then.
class ReportingPlayer : public ShooterPlayer {
  public:
    std::vector<std::string> reports;

  protected:
    // Writes the slider's value, cut to an integer, so the reports show whether the health display
    // was already updated when the hook ran. A missing slider gives -1.
    void report_frame() override {
        const engine::Slider* slider = health_slider.get();
        reports.push_back("frame " + std::to_string(static_cast<int>(
                                         slider != nullptr ? slider->value() : -1.0f)));
    }
    // Asks dead() at the moment of the call: "death before" means the hook ran ahead of the kit
    // marking the player as dead.
    void report_death() override { reports.push_back(dead() ? "death after" : "death before"); }
    void report_restart() override { reports.push_back("restart"); }
};

class PlayerTest : public sortie::testing::FreshEngineTest {
  protected:
    ReportingPlayer& make_player() {
        engine::SceneObject& body = engine().create_object("Soldier");
        auto& player = body.add_component<ReportingPlayer>();
        auto& slider = engine().create_object("Health").add_component<engine::Slider>();
        slider.max_value = 100.0f;
        player.health_slider = slider;
        return player;
    }
};

TEST_F(PlayerTest, HurtHealAndKilledOnceWithTheReportBeforeTheKitsHandling) {
    ReportingPlayer& player = make_player();
    player.ApplyDamage(30.0f);
    player.Heal(500.0f);
    EXPECT_FLOAT_EQ(player.hit_points, 100.0f);
    // Zero, negative and NaN amounts must change nothing, whether given as damage or as healing.
    for (float nonsense : {-5.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        player.ApplyDamage(nonsense);
        player.Heal(nonsense);
    }
    EXPECT_FLOAT_EQ(player.hit_points, 100.0f);
    // Leaves 30, which the next frame reports. The first hit of 40 then kills at -10; the second
    // hit and the healing are ignored, or hit points would not stay at -10. The slider shows 0,
    // not the negative value.
    player.ApplyDamage(70.0f);
    engine().step();
    player.ApplyDamage(40.0f);
    player.ApplyDamage(40.0f);
    player.Heal(50.0f);
    engine().step();
    EXPECT_TRUE(player.dead());
    EXPECT_FLOAT_EQ(player.hit_points, -10.0f);
    EXPECT_THAT(player.reports, ElementsAre("frame 30", "death before", "frame 0"));
}

// Durations count real seconds, as run_for does. Counted in scaled time at 1.5, the 2 seconds
// would be over after about 1.33 and the check at 1.9 would fail.
TEST_F(PlayerTest, SlowMotionRunsInRealTimeAndGivesTheScaleBack) {
    ReportingPlayer& player = make_player();
    engine::Time::set_scale(5.0f);
    player.StartSlowMotion(2.0f);
    EXPECT_TRUE(player.in_slow_motion());
    EXPECT_FLOAT_EQ(engine::Time::scale(), 1.5f);
    player.StartSlowMotion(9.0f);  // one bullet time at a time
    engine().run_for(1.9);
    EXPECT_FLOAT_EQ(engine::Time::scale(), 1.5f);
    // At 2.1 seconds the effect is over and the earlier scale of 5 is back, so the second call
    // neither prolonged it nor replaced the scale to return to.
    engine().run_for(0.2);
    EXPECT_FLOAT_EQ(engine::Time::scale(), 5.0f);
    EXPECT_FALSE(player.in_slow_motion());

    // A pause during bullet time is not undone when it ends.
    player.StartSlowMotion(1.0f);
    // The scale is changed from outside during the effect, so the end must leave it at 0. The
    // effect still runs out while paused because it does not depend on scaled time.
    engine::Time::set_scale(0.0f);
    engine().run_for(1.5);
    EXPECT_FLOAT_EQ(engine::Time::scale(), 0.0f);
    EXPECT_FALSE(player.in_slow_motion());
}

TEST_F(PlayerTest, FadeOverlayClearsOverItsRealSecondsThenHides) {
    ReportingPlayer& player = make_player();
    auto& overlay = engine().create_object("Fade").add_component<engine::Image>();
    player.fade_overlay = overlay;
    player.fade_seconds = 1.0f;
    // A fade following scaled time would finish in 0.2 seconds and fail the half-way check below.
    engine::Time::set_scale(5.0f);
    engine().step();
    EXPECT_TRUE(overlay.object().active_self());
    engine().run_for(0.5);
    EXPECT_NEAR(overlay.color.a, 0.5f, 0.05f);
    engine().run_for(0.6);
    EXPECT_FLOAT_EQ(overlay.color.a, 0.0f);
    EXPECT_FALSE(overlay.object().active_self());
}

TEST_F(PlayerTest, WalksAlongItsFacingAndStopsWhenDead) {
    ReportingPlayer& player = make_player();
    auto& look = player.object().add_component<MouseLook>();
    // Starting from 0, -450 wraps to 270 by adding two full turns.
    look.Look(-450.0f);
    EXPECT_FLOAT_EQ(look.horizontal_angle, 270.0f);
    // An infinite turn is ignored, since wrapping it would give no usable angle.
    look.Look(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(look.horizontal_angle, 270.0f);
    // 270 + 180 = 450, which wraps to 90.
    look.Look(180.0f);  // now facing +x
    engine().step();
    player.walk_speed = 3.0f;
    // An input of length 5 counts as 1, so one second at walk_speed 3 covers 3 units and not 15.
    player.move_input = {0.0f, 5.0f};  // clamped to full speed
    engine().run_for(1.0);
    EXPECT_NEAR(player.transform().position().x, 3.0f, 0.1f);
    EXPECT_NEAR(player.transform().position().z, 0.0f, 0.01f);
    player.ApplyDamage(1000.0f);
    // Stored after the killing blow; move_input was never cleared by the test, so only death can
    // stop the walk.
    const float x = player.transform().position().x;
    engine().run_for(1.0);
    EXPECT_FLOAT_EQ(player.transform().position().x, x);
}

// The restart is reported at once, but the scene is rebuilt in the following step. That is why the
// player pointer can still be read right after Restart() and is not used after the step.
TEST_F(PlayerTest, RestartReportsThenLoadsTheSceneAgain) {
    int builds = 0;
    host().scenes().add("Range", [&builds](engine::Engine& e) {
        ++builds;
        e.create_object("Soldier").add_component<ReportingPlayer>();
    });
    engine().load_scene("Range");
    engine().step();
    auto* player = engine().find_object_of_type<ReportingPlayer>();
    ASSERT_NE(player, nullptr);
    player->Restart();
    EXPECT_THAT(player->reports, ElementsAre("restart"));
    engine().step();
    EXPECT_EQ(builds, 2);
}

class WeaponTest : public sortie::testing::FreshEngineTest {
  protected:
    // The batch in build() is a local that ends when the function returns, so the objects are
    // complete before the step here.
    void SetUp() override {
        FreshEngineTest::SetUp();
        build();
        engine().step();
    }
    void build() {
        // In one batch, so the target is enabled with its body radius already set.
        engine::Engine::ConstructionBatch batch(engine());
        engine::SceneObject& body = engine().create_object("Soldier");
        body.add_component<ShooterPlayer>();
        list_ = &body.add_component<WeaponList>();
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject& gun = engine().create_object("Gun" + std::to_string(i), &body);
            auto& behaviour = gun.add_component<WeaponBehavior>();
            behaviour.damage = 10.0f;
            behaviour.fire_interval = 0.5f;
            list_->weapons.emplace_back(gun);
        }
        // Neither the first nor the last of the four, so a list that ignored firstWeapon would be
        // noticed.
        list_->firstWeapon = 2;
        engine::SceneObject& target = engine().create_object("Target");
        // Ten units straight ahead of the player, who stands at the origin facing +z, so shots hit
        // without any aiming.
        target.transform().set_position({0.0f, 0.0f, 10.0f});
        enemy_ = &target.add_component<ShooterEnemy>();
        enemy_->body_radius = 1.0f;
    }
    WeaponList* list_ = nullptr;
    ShooterEnemy* enemy_ = nullptr;
};

TEST_F(WeaponTest, StartsWithTheFirstWeaponAndSelectsByPosition) {
    EXPECT_EQ(list_->current_index(), 2);
    EXPECT_TRUE(list_->selectWeapon(0));
    EXPECT_TRUE(list_->weapons[0]->active_self());
    EXPECT_FALSE(list_->weapons[2]->active_self());
    EXPECT_TRUE(list_->selectWeapon(3, true));  // an off-hand throw keeps the gun in hand
    EXPECT_EQ(list_->current_index(), 0);
    // Clears earlier output so that the count below covers just the two refused selections, one
    // line each.
    clear_log();
    EXPECT_FALSE(list_->selectWeapon(4));
    EXPECT_FALSE(list_->selectWeapon(-1));
    EXPECT_EQ(list_->current_index(), 0);
    EXPECT_EQ(log_lines().size(), 2U);
    EXPECT_EQ(list_->weapon_at(9), nullptr);
}

// Each hit takes 10 of the target's 100 hit points. With an interval of 0.5 the immediate second
// pull does nothing, while the one after 0.55 seconds fires.
TEST_F(WeaponTest, ShotsHitWhatIsInFrontAtTheWeaponsRate) {
    list_->PullTrigger();
    list_->PullTrigger();  // too soon
    EXPECT_FLOAT_EQ(enemy_->hit_points, 90.0f);
    engine().run_for(0.55);
    list_->PullTrigger();
    EXPECT_FLOAT_EQ(enemy_->hit_points, 80.0f);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 2);

    // Semi-automatic: holding the trigger fires nothing more.
    engine().run_for(2.0);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 2);
}

TEST_F(WeaponTest, AutomaticFireKeepsShootingWhileTheTriggerIsHeld) {
    // A static member, so it is set for the class and not for one gun.
    WeaponBehavior::automatic_fire = true;
    list_->PullTrigger();
    // Shots fall at about 0, 0.5 and 1.0 seconds; the fourth would be due near 1.5, well after
    // this stops.
    engine().run_for(1.26);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 3);
    list_->ReleaseTrigger();
    engine().run_for(2.0);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 3);
    EXPECT_FLOAT_EQ(enemy_->hit_points, 70.0f);
}

TEST_F(WeaponTest, DeadPlayerLetsGoOfTheTrigger) {
    WeaponBehavior::automatic_fire = true;
    list_->PullTrigger();
    // Killed after the first shot and with the trigger still down, so any further shot would show
    // that death did not release it.
    list_->object().get_component<ShooterPlayer>()->ApplyDamage(500.0f);
    engine().run_for(2.0);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 1);
}

// Tries both routes, the weapon list directly and PlayerControls, and then lets time pass in case
// a shot was merely delayed.
TEST_F(WeaponTest, ADeadPlayersTriggerFiresNothingWhoeverPullsIt) {
    auto* player = list_->object().get_component<ShooterPlayer>();
    player->ApplyDamage(500.0f);
    list_->PullTrigger();
    EXPECT_FALSE(list_->trigger_held);
    EXPECT_FALSE(PlayerControls::pull_trigger(*player));
    engine().run_for(1.0);
    EXPECT_EQ(list_->current_weapon()->shots_fired(), 0);
    EXPECT_FLOAT_EQ(enemy_->hit_points, 100.0f);
}

// full_hit_points() keeps the starting value of 100 while two shots bring hit_points down to 80.
TEST_F(WeaponTest, AnEnemyKnowsTheHealthItCameWithAsItIsWornDown) {
    EXPECT_FLOAT_EQ(enemy_->full_hit_points(), 100.0f);
    list_->PullTrigger();
    engine().run_for(0.55);
    list_->PullTrigger();
    EXPECT_FLOAT_EQ(enemy_->hit_points, 80.0f);
    EXPECT_FLOAT_EQ(enemy_->full_hit_points(), 100.0f);
}

// Yaw is measured from +z towards +x, so a point at +x gives 90 and one at -x gives -90; face()
// leaves that value negative instead of wrapping it to 270.
TEST_F(WeaponTest, TheControlsTurnThePlayerToFaceAPointAndWalkByTheMap) {
    auto* player = list_->object().get_component<ShooterPlayer>();
    auto& look = list_->object().add_component<MouseLook>();
    struct Case {
        engine::Vec3 point;
        float yaw;
    };
    for (const Case& c : {Case{{0, 0, 10}, 0.0f}, Case{{5, 0, 0}, 90.0f}, Case{{0, 0, -3}, 180.0f},
                          Case{{-2, 0, 0}, -90.0f}}) {
        SCOPED_TRACE(c.yaw);
        EXPECT_TRUE(PlayerControls::face(*player, c.point, 0.0f, true));
        EXPECT_NEAR(look.horizontal_angle, c.yaw, 1e-3f);
        // Read without a step in between, so face() has to turn the transform itself at once.
        const engine::Vec3 forward = player->transform().forward();
        EXPECT_NEAR(forward.x, c.point.x == 0.0f ? 0.0f : (c.point.x > 0 ? 1.0f : -1.0f), 1e-3f);
    }
    // A point at the player's own position gives no direction to turn to, so the call reports
    // false.
    EXPECT_FALSE(PlayerControls::face(*player, player->transform().position()));
    EXPECT_FALSE(engine::yaw_toward({1, 0, 1}, {1, 5, 1}).has_value())
        << "straight up has no heading";

    // Facing east, walking north on the map is a step to the player's left.
    PlayerControls::face(*player, {5, 0, 0});
    // The map vector is x and z in the world, here north with length 2. Relative to a player
    // facing east that is straight left, and the length is cut to 1, giving (-1, 0).
    PlayerControls::walk_on_ground(*player, {0.0f, 2.0f});
    EXPECT_NEAR(player->move_input.x, -1.0f, 1e-3f);
    EXPECT_NEAR(player->move_input.y, 0.0f, 1e-3f);
    player->ApplyDamage(500.0f);
    // For a dead player the walk request leaves the input at zero, not at the earlier step to the
    // left.
    PlayerControls::walk_on_ground(*player, {1.0f, 0.0f});
    EXPECT_EQ(player->move_input, (engine::Vec2{}));
}

// Needs no engine or scene object: the component is used on its own, and the first toggle shows
// that it starts in first person.
TEST(CameraControlTest, SwitchesBetweenFirstAndThirdPerson) {
    CameraControl camera;
    camera.ToggleCameraMode();
    EXPECT_TRUE(camera.thirdPersonActive);
    camera.SetThirdPerson(false);
    EXPECT_FALSE(camera.thirdPersonActive);
}

}  // namespace
}  // namespace sortie::kits
