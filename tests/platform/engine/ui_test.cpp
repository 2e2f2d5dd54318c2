/*
 * Exercises the engine's UI components. The button tests build a small canvas hierarchy beside a
 * separate receiver object, fill a button's on_press list, press it, and compare the recorded
 * handler calls, the state of the targeted objects and the log. The value tests need no button and
 * check how images, sliders and rectangles bound or derive their numbers. Both fixtures start from
 * FreshEngineTest, so objects are created through engine() anew for each test.
 */
#include "platform/engine/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

/// Keeps a record of every handler call.
class Recorder : public Component {
  public:
    static constexpr std::string_view kTypeName = "Recorder";
    std::vector<std::string> calls;

    // Registers handlers under the names that press entries use. They differ in what they accept
    // (nothing, an integer, a string), so a test can send a matching or a mismatched argument.
    void describe(Fields& fields) override {
        fields.handler("ping", [this] { calls.push_back("ping"); });
        fields.handler("pick",
                       [this](std::int32_t n) { calls.push_back("pick " + std::to_string(n)); });
        fields.handler("say", [this](const std::string& s) { calls.push_back("say " + s); });
        // Throws so that a test can show the exception neither leaves press() nor stops the
        // entries after it.
        fields.handler("fail", [] { throw std::runtime_error("handler broke"); });
    }
};

class ButtonTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        canvas_ = &engine().create_object("Canvas");
        canvas_->add_component<Canvas>();
        // The button sits below Menu, which sits below Canvas, so tests can hide or block it
        // through an ancestor. Its log path is therefore Canvas/Menu/Play.
        menu_ = &engine().create_object("Menu", canvas_);
        button_ = &engine().create_object("Play", menu_).add_component<Button>();
        // Created without a parent, so hiding the menu or blocking a group on the canvas leaves
        // the recorder untouched.
        receiver_ = &engine().create_object("Receiver");
        recorder_ = &receiver_->add_component<Recorder>();
    }

    // Builds an entry aimed at the fixture's recorder. Without a second argument the entry carries
    // an empty HandlerArgument, which suits "ping" and "fail".
    PressEntry call(std::string method, HandlerArgument argument = {}) {
        return {ObjectRef(receiver_), "Recorder", std::move(method), std::move(argument)};
    }

    SceneObject* canvas_ = nullptr;
    SceneObject* menu_ = nullptr;
    Button* button_ = nullptr;
    SceneObject* receiver_ = nullptr;
    Recorder* recorder_ = nullptr;
};

TEST_F(ButtonTest, RunsThePressListInOrder) {
    SceneObject& panel = engine().create_object("Panel", canvas_);
    button_->on_press = {call("ping"),
                         call("pick", std::int32_t{3}),
                         call("say", std::string("hi")),
                         {ObjectRef(&panel), "", "set_active", false}};

    EXPECT_TRUE(button_->press());

    EXPECT_THAT(recorder_->calls, ElementsAre("ping", "pick 3", "say hi"));
    EXPECT_FALSE(panel.active_self());
    EXPECT_THAT(log_lines(), IsEmpty());
}

// Eight of the nine entries fail, each for its own reason: no target, a destroyed target, an
// absent component, an unknown handler, a wrong argument kind, a throwing handler, an integer
// where set_active wants a bool, and a method that entries cannot call. Only the final "ping" gets
// through, and press() still returns true.
TEST_F(ButtonTest, FailingEntriesAreLoggedAndTheRestStillRun) {
    SceneObject& gone = engine().create_object("Gone");
    SceneObject& panel = engine().create_object("Panel");
    engine().destroy(gone);
    button_->on_press = {
        {ObjectRef(), "Recorder", "ping", {}},
        {ObjectRef(&gone), "Recorder", "ping", {}},
        {ObjectRef(receiver_), "Missing", "ping", {}},
        call("no_such_handler"),
        call("pick", std::string("wrong kind")),
        call("fail"),
        {ObjectRef(&panel), "", "set_active", std::int32_t{0}},
        {ObjectRef(&panel), "", "destroy", {}},
        call("ping"),
    };

    EXPECT_TRUE(button_->press());

    EXPECT_THAT(recorder_->calls, ElementsAre("ping"));
    EXPECT_TRUE(panel.active_self());
    const auto lines = log_lines();
    // Asserted rather than expected, because the lookups by index below need all eight lines to
    // exist.
    ASSERT_THAT(lines, SizeIs(8));
    // One line per failed entry in list order means lines[i] belongs to entry i; index 5 is
    // call("fail").
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_THAT(lines[i], HasSubstr("[error]"));
        // A throwing handler is reported by the fault boundary, which names the handler's
        // component.
        EXPECT_THAT(lines[i], HasSubstr(i == 5 ? "Receiver" : "Canvas/Menu/Play")) << i;
    }
    EXPECT_THAT(lines[2], HasSubstr("Missing"));
    EXPECT_THAT(lines[3], HasSubstr("no_such_handler"));
    EXPECT_THAT(lines[5], HasSubstr("handler broke"));
}

// A refused press returns false, and the same conditions take the button out of
// pressable_buttons().
TEST_F(ButtonTest, RefusedPressesRunNothing) {
    button_->on_press = {call("ping")};
    struct Case {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    // The group is on the button's parent, so its two cases also show that a group governs the
    // buttons below it.
    CanvasGroup& group = menu_->add_component<CanvasGroup>();
    const std::vector<Case> cases = {
        {"not interactable", [&] { button_->interactable = false; },
         [&] { button_->interactable = true; }},
        {"disabled", [&] { button_->set_enabled(false); }, [&] { button_->set_enabled(true); }},
        {"object hidden", [&] { menu_->set_active(false); }, [&] { menu_->set_active(true); }},
        {"group not interactable", [&] { group.interactable = false; },
         [&] { group.interactable = true; }},
        {"group lets raycasts through", [&] { group.blocks_raycasts = false; },
         [&] { group.blocks_raycasts = true; }},
    };
    for (const Case& c : cases) {
        c.block();
        EXPECT_FALSE(button_->press()) << c.what;
        EXPECT_THAT(pressable_buttons(), IsEmpty()) << c.what;
        c.unblock();
        // Proves the block was fully undone, so that the next case is refused for its own reason
        // and not for a leftover one.
        EXPECT_THAT(pressable_buttons(), ElementsAre(button_)) << c.what;
    }
    EXPECT_THAT(recorder_->calls, IsEmpty());
}

TEST_F(ButtonTest, DisabledGroupDoesNotBlock) {
    CanvasGroup& group = canvas_->add_component<CanvasGroup>();
    group.interactable = false;
    group.set_enabled(false);
    button_->on_press = {call("ping")};
    EXPECT_TRUE(button_->press());
    EXPECT_THAT(recorder_->calls, ElementsAre("ping"));
}

// Hidden buttons and those on templates are left out. Overlay counts although its root has no
// Canvas component, and passing an object narrows the search to what lies below it.
TEST_F(ButtonTest, PressableButtonsInSceneOrder) {
    Button& second = engine().create_object("Quit", menu_).add_component<Button>();
    Button& hidden = engine().create_object("Hidden", menu_).add_component<Button>();
    hidden.object().set_active(false);
    SceneObject& other_canvas = engine().create_object("Overlay");
    Button& overlay = engine().create_object("Close", &other_canvas).add_component<Button>();
    SceneObject& prefab = engine().create_template("Prefab");
    prefab.add_component<Button>();

    EXPECT_THAT(pressable_buttons(), ElementsAre(button_, &second, &overlay));
    EXPECT_THAT(pressable_buttons(*canvas_), ElementsAre(button_, &second));
}

// The first entry hides the button's own object, yet "ping" still runs: whether a press is allowed
// is settled before the list starts. The second press then finds the object inactive and is
// refused.
TEST_F(ButtonTest, ThePressListMayChangeItselfWhilePressed) {
    button_->on_press = {{ObjectRef(&button_->object()), "", "set_active", false}, call("ping")};
    EXPECT_TRUE(button_->press());
    EXPECT_THAT(recorder_->calls, ElementsAre("ping"));
    EXPECT_FALSE(button_->press());
}

class UiValuesTest : public testing::FreshEngineTest {};

// NaN needs its own case because it compares false with both bounds, so a plain clamp would let it
// through; here it becomes 0.
TEST_F(UiValuesTest, ImageFillIsClampedToZeroToOne) {
    Image& image = engine().create_object("Bar").add_component<Image>();
    const std::vector<std::pair<float, float>> cases = {
        {0.25f, 0.25f},
        {-1.0f, 0.0f},
        {7.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const auto& [given, expected] : cases) {
        image.set_fill_amount(given);
        EXPECT_EQ(image.fill_amount(), expected) << given;
    }
}

TEST_F(UiValuesTest, SliderValueStaysInItsRange) {
    Slider& slider = engine().create_object("Health").add_component<Slider>();
    slider.min_value = 0.0f;
    slider.max_value = 100.0f;
    slider.set_value(140.0f);
    EXPECT_EQ(slider.value(), 100.0f);
    slider.set_value(-3.0f);
    EXPECT_EQ(slider.value(), 0.0f);
    slider.set_value(25.0f);
    EXPECT_EQ(slider.normalized_value(), 0.25f);
    // Lowering the maximum after 25 was stored makes value() give 10, so the range also holds when
    // a bound changes later, not just inside set_value().
    slider.max_value = 10.0f;
    EXPECT_EQ(slider.value(), 10.0f);
    slider.set_value(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider.value(), 0.0f);
}

// Expected rectangles are x, y, width and height on a 1280 by 720 reference canvas.
TEST_F(UiValuesTest, RectanglesFollowTheirParents) {
    SceneObject& canvas = engine().create_object("Canvas");
    canvas.add_component<Canvas>();
    RectTransform& canvas_layout = canvas.add_component<RectTransform>();
    canvas_layout.size = {5.0f, 5.0f};  // a Canvas covers the reference canvas whatever it holds

    SceneObject& panel = engine().create_object("Panel", &canvas);
    RectTransform& stretched = panel.add_component<RectTransform>();
    // The anchors span the full width and the upper half, 1280 by 360 starting at y 360. The size
    // is added to that span, so -40 leaves a width of 1240, centred at x 20.
    stretched.anchor_min = {0.0f, 0.5f};
    stretched.anchor_max = {1.0f, 1.0f};
    stretched.size = {-40.0f, 0.0f};

    // Has no RectTransform, so the icon must be laid out against Panel, the nearest ancestor that
    // has one.
    SceneObject& between = engine().create_object("Plain", &panel);
    RectTransform& icon = engine().create_object("Icon", &between).add_component<RectTransform>();
    // Both anchors and the pivot are the lower right corner. Panel's is at (1260, 360), the offset
    // moves it to (1250, 370), and the icon's 50 width puts its left edge at 1200.
    icon.anchor_min = icon.anchor_max = {1.0f, 0.0f};
    icon.pivot = {1.0f, 0.0f};
    icon.anchored_position = {-10.0f, 10.0f};
    icon.size = {50.0f, 20.0f};

    // With no parent and default settings it is a 100 by 100 square centred on the reference
    // canvas: (1280 - 100) / 2 = 590 and (720 - 100) / 2 = 310.
    RectTransform& loose = engine().create_object("Loose").add_component<RectTransform>();

    EXPECT_EQ(canvas_layout.canvas_rect(), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(stretched.canvas_rect(), (Rect{20, 360, 1240, 360}));
    EXPECT_EQ(icon.canvas_rect(), (Rect{1260 - 10 - 50, 370, 50, 20}));
    EXPECT_EQ(loose.canvas_rect(), (Rect{590, 310, 100, 100}));
}

}  // namespace
}  // namespace sortie::engine
