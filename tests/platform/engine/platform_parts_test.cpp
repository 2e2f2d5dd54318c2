/*
 * Checks the engine's smaller parts: random numbers, rotations, curves, transforms, contacts, the
 * GUI pass, handlers, sound and the setters for screen and application facts. Pure values are
 * tested directly, while the rest runs on an engine supplied by the fixture, where a test changes
 * objects, calls step() and looks at what the frame did. Compile-time assertions between the tests
 * fix which calls game code may make through Engine and which need EngineHost. Several tests rely
 * on exact bits or on exactly one log line, so a harmless-looking change in arithmetic or
 * reporting can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "fresh_engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

// Two sources with one seed are drawn in step, mixing whole numbers and floats, so both kinds of
// draw must advance the state alike. range(4) gives 0 to 3, without the 4, while value() may reach
// 1.0. A bound of zero or less gives 0.
TEST(RandomSourceTest, DrawsStayInRangeAndRepeatForASeed) {
    RandomSource a(7);
    RandomSource b(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int draw = a.range(4);
        ASSERT_EQ(draw, b.range(4));
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, 4);
        seen.insert(draw);
        const float value = a.value();
        ASSERT_EQ(value, b.value());
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
    EXPECT_EQ(seen.size(), 4U);
    EXPECT_EQ(a.range(0), 0);
    EXPECT_EQ(a.range(-3), 0);
}

// Angles are in degrees and come back between 0 and 360: a yaw of 350 must return as 350, not as
// -10. The tolerance covers the rounding of the trip through a quaternion. A yaw of 90 turns +z
// into +x, which fixes the handedness.
TEST(QuatTest, EulerAnglesRoundTripAndRotateAsExpected) {
    for (const Vec3 angles :
         {Vec3{0, 90, 0}, Vec3{30, 45, 60}, Vec3{10, 350, 0}, Vec3{0, 0, 270}}) {
        const Vec3 back = Quat::from_euler(angles).to_euler();
        EXPECT_NEAR(back.x, angles.x, 1e-3f);
        EXPECT_NEAR(back.y, angles.y, 1e-3f);
        EXPECT_NEAR(back.z, angles.z, 1e-3f);
    }
    const Vec3 turned = Quat::from_euler({0, 90, 0}) * Vec3{0, 0, 1};
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
}

// Compares bytes, which is stricter than ==: 0.0f and -0.0f count as different, while two NaNs
// with one pattern count as equal. Padding bytes would be compared too, so T should be a trivially
// copyable type without any.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The game's replays rest on every turn coming out with the same bits, however it is worked out.
TEST(QuatTest, AHeadingAloneTurnsExactlyAsTheFullComposition) {
    // These are the headings where a shortcut is likeliest to part from the full product: both
    // zeros, quarter and half turns, whole turns and a value close to zero. The loop below adds
    // about 3,900 uneven ones over roughly two turns each way.
    std::vector<float> headings{0.0f, -0.0f, 90.0f, 180.0f, -180.0f, 360.0f, 720.0f, 1e-30f};
    for (float y = -725.0f; y < 725.0f; y += 0.37f) {
        headings.push_back(y);
    }
    // Pitch is tried with both signs of zero because the sign can survive into the result's bits,
    // and same_bits would see it.
    for (const float pitch : {0.0f, -0.0f}) {
        for (const float yaw : headings) {
            // The order matters: applied to a vector, this product rolls first, then pitches, then
            // yaws. The zero pitch and roll factors stay in because multiplying by them can still
            // change the sign of a zero.
            const Quat composed = Quat::angle_axis(yaw, Vec3::up()) *
                                  Quat::angle_axis(pitch, Vec3::right()) *
                                  Quat::angle_axis(0.0f, Vec3::forward());
            ASSERT_TRUE(same_bits(Quat::from_euler({pitch, yaw, 0.0f}), composed))
                << "pitch " << pitch << ", yaw " << yaw;
        }
    }
}

// Gives these tests a suite name of their own on top of the shared engine fixture.
class PlatformPartsTest : public FreshEngineTest {};

// World placements are kept and partly reused while a parent walks, turns and turns back; each
// must still be what the parent's placement gives at that moment.
TEST_F(PlatformPartsTest, ChildrenFollowParentsThatWalkTurnAndChange) {
    SceneObject& walker = engine().create_object("Walker");
    SceneObject& other = engine().create_object("Other");
    SceneObject& head = engine().create_object("Head", &walker);
    head.transform().set_local_position({0.0f, 1.7f, 0.3f});
    head.transform().set_local_rotation(Quat::from_euler({10.0f, 0.0f, 0.0f}));
    // Works out the head's world placement afresh from the parent's current one and the head's
    // local one, then demands the same bits. A stale stored value shows up here, and the step name
    // tells after which change.
    const auto expect_under = [&](const SceneObject& parent, const char* step) {
        const Transform& above = parent.transform();
        const Transform& t = head.transform();
        EXPECT_TRUE(
            same_bits(t.position(), above.position() + above.rotation() * t.local_position()))
            << step;
        EXPECT_TRUE(same_bits(t.rotation(), above.rotation() * t.local_rotation())) << step;
    };
    expect_under(walker, "start");
    walker.transform().set_position({3.0f, 0.0f, 4.0f});
    expect_under(walker, "walked");
    walker.transform().set_rotation(Quat::from_euler({0.0f, 33.0f, 0.0f}));
    expect_under(walker, "turned");
    walker.transform().set_position({3.5f, 0.0f, 4.5f});
    // The position changes but the rotation is set to an equal value, so a stored rotation may be
    // reused while the position may not.
    walker.transform().set_rotation(Quat::from_euler({0.0f, 33.0f, 0.0f}));  // the same turn
    expect_under(walker, "walked on");
    head.transform().set_local_position({0.0f, 1.6f, 0.0f});
    expect_under(walker, "head lowered");
    walker.transform().set_rotation(Quat::identity());
    expect_under(walker, "turned back");
    other.transform().set_position({-2.0f, 0.0f, 1.0f});
    other.transform().set_rotation(Quat::from_euler({0.0f, 71.0f, 0.0f}));
    head.set_parent(&other, false);
    expect_under(other, "moved to another parent");
    // Without a parent the world rotation must be the local one, bit for bit, with nothing left
    // over from the old parent's turn.
    head.set_parent(nullptr, false);
    EXPECT_TRUE(same_bits(head.transform().rotation(), head.transform().local_rotation()));
    // The other object has not moved since the head left it. Its unchanged turn must not be
    // mistaken for a sign that the head's placement, worked out without a parent in between, is
    // still valid.
    head.set_parent(&other, false);
    expect_under(other, "back under the same turn");
}

TEST(CurveTest, ConstantLinearAndClampedEnds) {
    EXPECT_FLOAT_EQ(Curve::constant(1.1f).evaluate(0.7f), 1.1f);
    // The ramp runs from 0 to 2 over one unit, so 0.25 gives 0.5. Outside the keys the nearest end
    // holds: -1 gives 0 and 3 gives 2. A curve without keys gives 0.
    const Curve ramp = Curve::linear({{0.0f, 0.0f}, {1.0f, 2.0f}});
    EXPECT_FLOAT_EQ(ramp.evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(ramp.evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ramp.evaluate(3.0f), 2.0f);
    EXPECT_FLOAT_EQ(Curve().evaluate(0.5f), 0.0f);
}

// Has one handler for each kind of argument: none, an integer, a string and a float. Each call
// appends its name and argument to one list, so a test can check the order and the converted value
// together.
struct Selector : Component {
    static constexpr std::string_view kTypeName = "Selector";
    std::vector<std::string> calls;
    void describe(Fields& fields) override {
        fields.handler("Next", [this] { calls.push_back("Next"); });
        fields.handler("PlayLevel", [this](std::int32_t level) {
            calls.push_back("PlayLevel " + std::to_string(level));
        });
        fields.handler("SetText",
                       [this](const std::string& text) { calls.push_back("SetText " + text); });
        fields.handler("Volume",
                       [this](float v) { calls.push_back("Volume " + std::to_string(v)); });
    }
};

TEST_F(PlatformPartsTest, WorkPostedFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
    int delivered = 0;
    // The thread holds its own copy of what main_thread() returned and does not touch the engine
    // itself.
    std::thread sdk([queue = engine().main_thread(), &delivered] {
        queue->post([&delivered] { ++delivered; });
    });
    // Joining first means the post has surely happened and delivered can be read without a race.
    // It is still 0, because posting stores the work and the next step() runs it on this thread.
    sdk.join();
    EXPECT_EQ(delivered, 0);
    engine().step();
    EXPECT_EQ(delivered, 1);
}

// Both radii are 1, so the colliders overlap when their centres are less than 2 apart. At 5
// nothing is heard; at 1.5 one contact is heard although three frames pass. Moving apart for a
// frame ends the overlap, so coming together again is a second contact.
TEST_F(PlatformPartsTest, ContactIsHeardOnceWhenCollidersBeginToOverlap) {
    struct Toucher : Component {
        std::vector<std::string> touched;
        void on_contact(const Contact& contact) override {
            touched.push_back(contact.other->name());
        }
    };
    SceneObject& player = engine().create_object("Player");
    player.add_component<Collider>().radius = 1.0f;
    auto& toucher = player.add_component<Toucher>();
    SceneObject& pickup = engine().create_object("Pickup");
    pickup.add_component<Collider>().radius = 1.0f;
    pickup.transform().set_position({5, 0, 0});
    engine().step();
    EXPECT_TRUE(toucher.touched.empty());
    pickup.transform().set_position({1.5f, 0, 0});
    engine().run_frames(3);
    EXPECT_EQ(toucher.touched, (std::vector<std::string>{"Pickup"}));
    pickup.transform().set_position({5, 0, 0});
    engine().step();
    pickup.transform().set_position({0, 0, 0});
    engine().step();
    EXPECT_EQ(toucher.touched.size(), 2U);
}

// A drawer gets the Gui alone: it cannot restart the pass it draws in, nor click for the player.
template <class G>
concept RunsThePass = requires(G& gui) {
    gui.begin_pass();
};
template <class G>
concept FeedsClicks = requires(G& gui) {
    gui.queue_click(Vec2{});
};
// A concept is also false when a call is misspelled or renamed. The assertions that the host's
// type does satisfy the same concepts guard against that, so keep both halves together.
static_assert(!RunsThePass<Gui> && !FeedsClicks<Gui>);
static_assert(RunsThePass<GuiPass> && FeedsClicks<GuiPass>);

// Game code writes and reads the log, draws numbers and posts to the main thread; bounding or
// redirecting the log, reseeding, draining or closing the queue and adding plays no source started
// are the host's, the frame's or an AudioSource's.
template <class E>
concept RedirectsTheLog = requires(E& e, std::ostream& out) {
    e.logger().attach_stream(&out);
    e.logger().open_file(std::filesystem::path{});
    e.logger().clear_records();
    e.logger().set_memory_capacity(std::size_t{1});
};
template <class E>
concept Reseeds = requires(E& e) {
    e.random().seed(std::uint64_t{1});
};
template <class E>
concept DrainsTheQueue = requires(E& e) {
    e.main_thread()->take_all();
    e.main_thread()->close();
};
// Passes the play alone, without a key. Together with the assertion below that a SoundPlayKey
// cannot be made from nothing, this keeps other code from adding a play by itself.
template <class E>
concept RecordsAnySound = requires(E& e, SoundPlay play) {
    e.record_sound(play);
};
static_assert(!RedirectsTheLog<Engine> && !Reseeds<Engine> && !DrainsTheQueue<Engine> &&
              !RecordsAnySound<Engine> && !std::is_default_constructible_v<SoundPlayKey>);
static_assert(RedirectsTheLog<EngineHost> && Reseeds<EngineHost>);
// The other side of the limits above: these calls must go on compiling through a plain Engine, so
// tightening its interface too far breaks the build here.
static_assert(requires(Engine & e) {
    e.logger().error("");
    e.logger().lines();
    e.random().range(2);
    e.main_thread()->post([] {});
});

TEST_F(PlatformPartsTest, GuiPassDrawsAndAnswersClicks) {
    struct Panel : Component {
        int presses = 0;
        void on_gui(Gui& gui) override {
            gui.label({0, 0, 100, 20}, "Formation");
            if (gui.button({0, 30, 100, 20}, "Switch")) {
                ++presses;
            }
        }
    };
    auto& panel = engine().create_object("Panel").add_component<Panel>();
    engine().step();
    // One label and one button leave two commands after the frame.
    ASSERT_EQ(engine().gui().commands().size(), 2U);
    // The button covers y from 30 to 50, so the click at 35 presses it, while the one at 5 falls
    // on the label and does nothing. The second step shows that a click already used is not
    // counted again.
    host().queue_click({10, 35});
    host().queue_click({10, 5});
    engine().step();
    engine().step();
    EXPECT_EQ(panel.presses, 1);
}

TEST_F(PlatformPartsTest, HandlersAreCalledByNameWithTheirArgument) {
    auto& selector = engine().create_object("Selector").add_component<Selector>();
    std::string error;
    // Empty braces stand for no argument. The integer given to Volume is widened to a float, which
    // to_string prints with six decimals.
    EXPECT_TRUE(invoke_handler(selector, "Next", {}, &error));
    EXPECT_TRUE(invoke_handler(selector, "PlayLevel", std::int32_t{4}, &error));
    EXPECT_TRUE(invoke_handler(selector, "SetText", std::string("12"), &error));
    EXPECT_TRUE(invoke_handler(selector, "Volume", std::int32_t{1}, &error))
        << "a whole number fits a float";
    EXPECT_EQ(selector.calls,
              (std::vector<std::string>{"Next", "PlayLevel 4", "SetText 12", "Volume 1.000000"}));

    // A failed call returns false and explains itself through the error string: first an unknown
    // name, then an argument of the wrong kind. The list still holds four entries, so the refused
    // handler was not run.
    EXPECT_FALSE(invoke_handler(selector, "Missing", {}, &error));
    EXPECT_EQ(error, "Selector has no handler \"Missing\"");
    EXPECT_FALSE(invoke_handler(selector, "PlayLevel", std::string("four"), &error));
    EXPECT_EQ(error, "Selector.PlayLevel takes an int, not a string");
    EXPECT_EQ(selector.calls.size(), 4U);
}

TEST_F(PlatformPartsTest, SoundsAreRecordedAndTheListenerIsGlobal) {
    auto& source = engine().create_object("FX").add_component<AudioSource>();
    source.play_one_shot(SoundClip{"LevelComplete"}, 0.5f);
    source.play();  // no clip: nothing
    // The listener is changed after the play, so the recorded volume must remain the 0.5 given to
    // play_one_shot, even with the global volume at 0.
    AudioListener::set_paused(true);
    AudioListener::set_volume(0.0f);
    ASSERT_EQ(engine().audio().plays().size(), 1U);
    EXPECT_EQ(engine().audio().plays()[0].clip, "LevelComplete");
    EXPECT_FLOAT_EQ(engine().audio().plays()[0].volume, 0.5f);
    EXPECT_TRUE(AudioListener::paused());
}

TEST_F(PlatformPartsTest, FactSettersRefuseABadValueWithAnErrorLineAndKeepTheOldOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // One row of the table: a label for the failure trace, the call that must be refused, and the
    // start of the error line it must log.
    struct Case {
        std::string what;
        std::function<void()> set;
        std::string says;
    };
    // NaN has rows of its own because each ordered comparison with it is false: a check written as
    // "below 0 or above 1" would let it through.
    const std::vector<Case> cases{
        {"no width", [&] { host().set_screen_size(0, 720); }, "Screen size 0x720 refused"},
        {"negative height", [&] { host().set_screen_size(1280, -1); }, "Screen size 1280x-1"},
        {"negative density", [&] { host().set_dots_per_inch(-1.0f); }, "Screen density"},
        {"NaN density", [&] { host().set_dots_per_inch(nan); }, "Screen density"},
        {"infinite density", [&] { host().set_dots_per_inch(infinity); }, "Screen density"},
        {"no refresh rate", [&] { host().set_refresh_rate(0); }, "Refresh rate 0 refused"},
        {"no identifier", [&] { host().set_identifier(""); },
         "An empty application identifier refused"},
        {"sleep after 0 s", [&] { engine().set_sleep_timeout(0); }, "Sleep timeout 0 refused"},
        {"unknown sleep", [&] { engine().set_sleep_timeout(-3); }, "Sleep timeout -3 refused"},
        {"0 frames a second", [&] { engine().set_target_frame_rate(0); }, "Target frame rate 0"},
        {"unknown rate", [&] { engine().set_target_frame_rate(-2); }, "Target frame rate -2"},
        {"negative volume", [&] { AudioListener::set_volume(-0.1f); }, "Volume -0.1"},
        {"loud volume", [&] { AudioListener::set_volume(1.5f); }, "Volume 1.5"},
        {"NaN volume", [&] { AudioListener::set_volume(nan); }, "Volume nan"},
    };
    // These are copies taken before the first bad call. Each row is compared with them, so a value
    // that slipped in would also fail the rows after it.
    const ScreenFacts screen = engine().screen();
    const ApplicationFacts application = engine().application();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the log for each row lets the next check demand exactly one line: a silent
        // refusal fails, and so does a double report.
        clear_log();
        c.set();
        ASSERT_EQ(log_lines().size(), 1U);
        // Searches instead of comparing whole lines, since the table gives just the beginning of
        // some messages.
        EXPECT_NE(log_lines()[0].find("[error] " + c.says), std::string::npos) << log_lines()[0];
        EXPECT_EQ(engine().screen().width, screen.width);
        EXPECT_EQ(engine().screen().height, screen.height);
        EXPECT_EQ(engine().screen().dots_per_inch, screen.dots_per_inch);
        EXPECT_EQ(engine().screen().refresh_rate, screen.refresh_rate);
        EXPECT_EQ(engine().screen().sleep_timeout, screen.sleep_timeout);
        EXPECT_EQ(engine().application().identifier, application.identifier);
        EXPECT_EQ(engine().application().target_frame_rate, application.target_frame_rate);
        EXPECT_EQ(AudioListener::volume(), 1.0f);
    }

    // What a display or a game may really say is taken.
    clear_log();
    // These values lie right beside refused ones: a density of 0 is taken but -1 is not, a frame
    // rate of -1 is taken but -2 is not, and a volume of 0 is taken but -0.1 is not. None of them
    // may log anything.
    host().set_screen_size(800, 600);
    host().set_dots_per_inch(0.0f);  // a display that reports none
    Screen::set_sleep_timeout(ScreenFacts::kNeverSleep);
    Application::set_target_frame_rate(-1);
    AudioListener::set_volume(0.0f);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::height(), 600);
    EXPECT_EQ(Screen::dots_per_inch(), 0.0f);
    EXPECT_EQ(Screen::sleep_timeout(), ScreenFacts::kNeverSleep);
    EXPECT_EQ(Application::target_frame_rate(), -1);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(PlatformPartsTest, ResetGivesFreshClassWideValues) {
    // Both are static: the callback captures nothing and may write to the counter whenever a reset
    // runs, and the registration is made once even if the test is repeated in one process.
    static int class_wide = 0;
    static const bool registered = Engine::register_class_wide_reset([] { class_wide = 0; });
    ASSERT_TRUE(registered);
    // Each value is moved away from its fresh state first, so the checks below can pass only if
    // the reset put it back.
    class_wide = 5;
    Time::set_scale(0.0f);
    Engine::reset();
    EXPECT_EQ(class_wide, 0);
    EXPECT_EQ(Time::scale(), 1.0f);
    EXPECT_EQ(Time::frame(), 0U);
}

}  // namespace
}  // namespace sortie::engine
