/*
 * Checks the landing intro, the curve movers, a timed destroyer, a rotator and a level-picking
 * test harness. Each test builds a small scene, adds the component under test, advances the engine
 * and reads back positions, active flags, preferences or log lines. Order matters: stored
 * preferences are set before the intro starts, and a mover's object is placed before the mover is
 * added. Several tests change the time scale to show that a component follows game time and not
 * the time the engine is run for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/curve_mover.hpp"
#include "combat/destroy_after.hpp"
#include "combat/healthcanvas.hpp"
#include "combat/land_manager_ar.hpp"
#include "combat/object_rotator.hpp"
#include "combat/testenv.hpp"
#include "core/pref_keys.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/curve.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/screen_pain.hpp"
#include "platform/kits/touch_input.hpp"

namespace sortie::testing {
namespace {

class LandingIntroTest : public FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        engine::SceneObject& player_object = engine().create_object("Player");
        player = &player_object.add_component<kits::ShooterPlayer>();
        overlay = &engine().create_object("Fade").add_component<engine::Image>();
        player->fade_overlay = overlay;
        engine::SceneObject& view = engine().create_object("View", &player_object);
        camera = &view.add_component<kits::PlayerCamera>();
        view.add_component<kits::ScreenPain>();
        land_camera = &engine().create_object("LandCamera");
        hud = &engine().create_object("Hud");
        // The HUD starts hidden so that playing() can tell when the intro has switched it on.
        hud->set_active(false);
    }
    // Stored preferences must be set before this call, because its single step already picks the
    // long or the short start.
    void start_intro() {
        auto& intro = engine().create_object("Land").add_component<combat::LandManagerAR>();
        intro.showItemms = {engine::ObjectRef(hud)};
        intro.LandCamera = land_camera;
        engine().step();
    }
    // True only when all three signs of play hold together: HUD shown, landing camera off and the
    // player camera's far clip at 20.
    bool playing() const {
        return hud->active_self() && !land_camera->active_self() &&
               camera->far_clip_distance == 20.0f;
    }

    kits::ShooterPlayer* player = nullptr;
    engine::Image* overlay = nullptr;
    kits::PlayerCamera* camera = nullptr;
    engine::SceneObject* land_camera = nullptr;
    engine::SceneObject* hud = nullptr;
};

TEST_F(LandingIntroTest, FirstPlayLandsForElevenSecondsOfGameTime) {
    start_intro();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"[info] 0", "[info] slow"}));
    // The value is stored in the first frame, not after the landing, so a later start already
    // finds 100.
    EXPECT_EQ(engine::preferences().get_int(core::kCurrentlevelsss), 100);
    EXPECT_FALSE(overlay->enabled());
    EXPECT_FALSE(playing());

    // With time stopped, 20 seconds of running bring the end of the landing no closer.
    engine().set_time_scale(0.0f);
    engine().run_for(20.0);
    EXPECT_FALSE(playing());
    engine().set_time_scale(1.0f);
    // The two runs bracket the end: still landing after 10.9 seconds, playing after 11.1.
    engine().run_for(10.9);
    EXPECT_FALSE(playing());
    engine().run_for(0.2);
    EXPECT_TRUE(playing());
}

TEST_F(LandingIntroTest, AStoredValueBelowZeroStillLands) {
    // A negative value takes the same path as the 0 read on a first play, and is replaced by 100
    // as well.
    engine::preferences().set_int(core::kCurrentlevelsss, -5);
    start_intro();
    EXPECT_FALSE(overlay->enabled());
    EXPECT_FALSE(playing());
    EXPECT_EQ(engine::preferences().get_int(core::kCurrentlevelsss), 100);
    engine().run_for(11.1);
    EXPECT_TRUE(playing());
}

TEST_F(LandingIntroTest, LaterPlaysStartAtOnce) {
    engine::preferences().set_int(core::kCurrentlevelsss, 100);
    // Switched off beforehand so that finding it enabled afterwards shows that the quick start
    // turned it on.
    overlay->set_enabled(false);
    start_intro();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"[info] 100", "[info] fasst"}));
    EXPECT_TRUE(overlay->enabled());
    EXPECT_TRUE(playing());
}

class MoverTest : public FreshEngineTest {
  protected:
    template <class Mover>
    Mover& make_mover(float pace, float speed = 1.0f) {
        object = &engine().create_object("Mover");
        // The position comes first because curveMove jumps as soon as it is added, measured from
        // where the object stands. Curve and speed are set after that, so they cannot affect the
        // jump.
        object->transform().set_position({10.0f, 0.0f, 0.0f});
        auto& mover = object->add_component<Mover>();
        mover.curve = engine::Curve::constant(pace);
        mover.speed = speed;
        return mover;
    }
    [[nodiscard]] float x() const { return object->transform().position().x; }
    template <class Mover>
    [[nodiscard]] bool still_has() const {
        return object->get_component<Mover>() != nullptr;
    }

    // Points to the object made last; a second make_mover call leaves the earlier one in the
    // scene.
    engine::SceneObject* object = nullptr;
};

TEST_F(MoverTest, CurveMoveJumpsAwayAndIsPulledBackByItsCurve) {
    make_mover<combat::curveMove>(1.0f);
    // The jump is 200 units down the x axis, 10 - 200 = -190, before a single frame has run.
    EXPECT_FLOAT_EQ(x(), -190.0f);
    engine().step();
    // A curve value of 1 cancels the whole offset, while the value 0 used below leaves all of it.
    EXPECT_FLOAT_EQ(x(), 10.0f);
    engine().run_for(0.9);
    EXPECT_TRUE(still_has<combat::curveMove>());
    // At speed 1 the move takes one second. Then the mover removes itself, but its object stays
    // and can still be asked.
    engine().run_for(0.15);
    EXPECT_FALSE(still_has<combat::curveMove>());

    make_mover<combat::curveMove>(0.0f);
    engine().run_for(1.1);
    EXPECT_FLOAT_EQ(x(), -190.0f);
    EXPECT_FALSE(still_has<combat::curveMove>());
}

TEST_F(MoverTest, OffcurveScalesTheOffsetEachFrame) {
    // A factor of 1 leaves the offset at -200 however many frames run.
    make_mover<combat::offcurve>(1.0f);
    engine().run_frames(3);
    EXPECT_FLOAT_EQ(x(), -190.0f);

    make_mover<combat::offcurve>(1.1f);
    engine().step();  // the jump, then the first step
    // The offset grows by the curve value on each frame: -200 * 1.1 = -220, then -220 * 1.1 =
    // -242.
    EXPECT_NEAR(x(), 10.0f - 220.0f, 1e-3f);
    engine().step();
    EXPECT_NEAR(x(), 10.0f - 242.0f, 1e-3f);
}

TEST_F(MoverTest, StandingStillMoverNeverFinishes) {
    // Speed 0 makes no progress along the curve, so the end that removes the mover is never
    // reached.
    make_mover<combat::curveMove>(0.5f, 0.0f);
    engine().run_for(10.0);
    EXPECT_TRUE(still_has<combat::curveMove>());
}

TEST_F(MoverTest, DestroyAfterZeroGoesInTheFirstFrame) {
    engine::SceneObject& gone = engine().create_object("Gone");
    gone.add_component<combat::destroyAfter>().destroyTime = 0.0f;
    const engine::ObjectRef ref(gone);
    engine().step();
    EXPECT_FALSE(ref);
}

TEST_F(MoverTest, RotatorSpinsInGameTimeAboutItsAxis) {
    engine::SceneObject& spinner = engine().create_object("Spinner");
    spinner.transform().set_local_euler_angles({10.0f, 30.0f, 20.0f});
    auto& rotator = spinner.add_component<combat::ObjectRotator>();
    rotator.RotateAxis = combat::ObjectRotator::Axis::Y;
    rotator.RotarSpeed = 90.0f;
    engine().run_for(5.0);
    // Five seconds at 90 degrees make 450, which wraps to 90.
    EXPECT_NEAR(rotator.rotateDegree, 90.0f, 1e-2f);
    const engine::Vec3 angles = spinner.transform().local_euler_angles();
    EXPECT_NEAR(angles.x, 10.0f, 1e-2f);
    // The rotator's angle replaces the starting y of 30 instead of adding to it; x and z keep
    // their values.
    EXPECT_NEAR(angles.y, 90.0f, 1e-2f);
    EXPECT_NEAR(angles.z, 20.0f, 1e-2f);

    engine().set_time_scale(0.0f);
    engine().run_for(3.0);
    EXPECT_NEAR(rotator.rotateDegree, 90.0f, 1e-2f);

    engine().set_time_scale(1.0f);
    rotator.RotarSpeed = -90.0f;
    engine().run_for(3.0);
    // Three seconds backwards go from 90 to -180, which is kept negative and not turned into 180.
    EXPECT_NEAR(rotator.rotateDegree, -180.0f, 1e-2f);
}

TEST_F(MoverTest, TestHarnessHidesThePlayerAndDropsItAtATestEntry) {
    kits::TouchInput::set_pointer_visible(false);
    kits::TouchInput::set_cursor_locked(true);
    engine::SceneObject& player = engine().create_object("Player");
    player.add_component<kits::ShooterPlayer>();
    engine::SceneObject& ui = engine().create_object("FpsUI");
    engine::SceneObject& panel = engine().create_object("Panel");
    auto& harness = engine().create_object("Test").add_component<combat::TESTENV>();
    for (int i = 0; i < 4; ++i) {
        engine::SceneObject& spot = engine().create_object("Spot" + std::to_string(i));
        // Spot i stands at x = i * 100, so the player's x tells which spot was used.
        spot.transform().set_position({static_cast<float>(i) * 100.0f, 0.0f, 0.0f});
        harness.spwanpostion.emplace_back(spot);
    }
    harness.PSELECPANEL = panel;
    harness.fpsUI = ui;
    engine().step();
    EXPECT_TRUE(kits::TouchInput::pointer_visible());
    EXPECT_FALSE(kits::TouchInput::cursor_locked());
    EXPECT_FALSE(player.active_self());
    EXPECT_FALSE(ui.active_self());

    std::string error;
    // The handler is called by name, and the error text explains a failed lookup. level4 uses spot
    // 0, while level3 below uses spot 3 at x = 300.
    ASSERT_TRUE(engine::invoke_handler(harness, "level4", {}, &error)) << error;
    EXPECT_FLOAT_EQ(player.transform().position().x, 0.0f);
    EXPECT_TRUE(player.active_self());
    EXPECT_TRUE(ui.active_self());
    EXPECT_FALSE(panel.active_self());
    harness.level3();
    EXPECT_FLOAT_EQ(player.transform().position().x, 300.0f);
}

}  // namespace
}  // namespace sortie::testing
