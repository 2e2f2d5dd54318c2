/*
 * Drives the game's window offscreen with scripted or handed-in events and checks pixels, the
 * active scene, the cursor and saved pictures. Small scenes are built in code: a canvas with a
 * plain background, and buttons whose presses reach a component on that canvas through named
 * handlers. A test usually enters a scene first, reads the layout it needs, then opens the client
 * and runs frames. Two colours known in advance let a single pixel tell whether a button is there.
 * One test paces frames against a clock it controls, with no window at all.
 */
#include "client/client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/frame_pacer.hpp"
#include "client/sdl_window.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/touch_input.hpp"
#include "scoped_environment.hpp"
#include "temp_dir.hpp"

namespace sortie::client {
namespace {

using engine::Button;
using engine::Image;
using engine::RectTransform;
using engine::SceneObject;

/// Stands in for a screen's own component: its handlers change scene or show a panel.
class ScreenScript : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ScreenScript";

    // Buttons find these handlers by the component's type name and the handler's name, so the
    // strings here must match those the scenes pass to button().
    void describe(engine::Fields& fields) override {
        fields.handler(
            "Go", [](const std::string& scene) { engine::Engine::current().load_scene(scene); });
        fields.handler("PauseGame", [this] {
            ++pauses;
            show_pause(true);
        });
        fields.handler("ResumeGame", [this] { show_pause(false); });
    }

    /// Each pause asks for an ad in the game, so a second one is a fault a player pays for.
    static inline int pauses = 0;

  private:
    /// As in the game, the pause button stays where it is under the panel.
    void show_pause(bool shown) {
        // Walks the children rather than asking the engine to find the panel, because a hidden
        // object is not found by its path, and the panel is hidden whenever it has to be shown.
        for (SceneObject* child : object().children()) {
            if (child->name() == "PauseMenu") {
                child->set_active(shown);
            }
        }
    }
};

constexpr engine::Color kButtonColour{0.2f, 0.6f, 0.3f, 1.0f};
constexpr engine::Color kBackColour{0.1f, 0.2f, 0.35f, 1.0f};

SceneObject& element(const std::string& name, SceneObject& parent, engine::Vec2 position,
                     engine::Vec2 size) {
    SceneObject& object = engine::Engine::current().create_object(name, &parent);
    auto& layout = object.add_component<RectTransform>();
    layout.anchored_position = position;
    layout.size = size;
    return object;
}

// Makes a button that calls a ScreenScript handler by name when pressed. The returned reference is
// to a component of an object created in the current engine.
Button& button(const std::string& name, SceneObject& parent, engine::Vec2 position,
               const std::string& method, engine::HandlerArgument argument = {}) {
    SceneObject& object = element(name, parent, position, {300, 90});
    object.add_component<Image>().color = kButtonColour;
    auto& pressed = object.add_component<Button>();
    engine::PressEntry entry;
    // The root and not the parent: the Resume button sits in the pause panel, but the component
    // that handles it is on the canvas.
    entry.target = parent.root();
    entry.component = "ScreenScript";
    entry.method = method;
    entry.argument = std::move(argument);
    pressed.on_press.push_back(entry);
    return pressed;
}

SceneObject& canvas_with_back() {
    engine::Engine& engine = engine::Engine::current();
    SceneObject& canvas = engine.create_object("Canvas");
    canvas.add_component<engine::Canvas>();
    canvas.add_component<ScreenScript>();
    // Fills the whole 1280 by 720 canvas, so a spot with nothing on it has a known colour. It is
    // created before the other elements, which are then seen in front of it.
    SceneObject& back = element("Back", canvas, {}, {1280, 720});
    back.add_component<Image>().color = kBackColour;
    return canvas;
}

// Packs a colour with red in the highest byte and alpha in the lowest, for comparison with a
// picture's pixels. The button colour 0.2, 0.6, 0.3, 1 becomes 51, 153, 77 and 255, thus
// 0x33994DFF; lround takes 76.5 up to 77.
std::uint32_t rgba_of(engine::Color colour) {
    const auto channel = [](float value) {
        return static_cast<std::uint32_t>(std::lround(value * 255.0f));
    };
    return channel(colour.r) << 24U | channel(colour.g) << 16U | channel(colour.b) << 8U |
           channel(colour.a);
}

class ClientTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().scenes().add("MainMenu", [](engine::Engine&) {
            SceneObject& canvas = canvas_with_back();
            button("Play", canvas, {0, 0}, "Go", std::string("modeSelection"));
            button("Quit", canvas, {0, 150}, "Go", std::string("Nowhere"));
        });
        host().scenes().add("modeSelection", [](engine::Engine&) { canvas_with_back(); });
        host().scenes().add("GamePlay", [](engine::Engine&) {
            SceneObject& canvas = canvas_with_back();
            // Placed clear of the pause panel: the panel reaches 200 units from the centre, and
            // this button lies between 205 and 295, so it can still be seen and pressed while
            // paused.
            button("Pause", canvas, {0, -250}, "PauseGame");
            SceneObject& panel = element("PauseMenu", canvas, {}, {600, 400});
            panel.add_component<Image>().color = {0, 0, 0, 0.8f};
            button("Resume", panel, {0, 0}, "ResumeGame");
            // The scene starts unpaused, with the panel complete but hidden.
            panel.set_active(false);
        });
    }

    /// Loads the scene the way the game does, so its layout can be read before the window opens.
    void enter(const std::string& scene) {
        engine().load_scene(scene);
        // The step lets the requested load happen; only then does the scene exist to be named and
        // measured.
        engine().step();
        ASSERT_EQ(engine().active_scene_name(), scene);
    }

    // The path must name an active object that has a RectTransform. The result is in canvas units,
    // whatever the window's size.
    [[nodiscard]] engine::Rect rect_of(const std::string& path) const {
        return engine().find(path)->get_component<RectTransform>()->canvas_rect();
    }

    // The default size equals the canvas, so one canvas unit is one pixel and layout positions can
    // be used to read a picture.
    static ClientOptions offscreen(int width = 1280, int height = 720) {
        ClientOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        return options;
    }
};

TEST_F(ClientTest, TheMenuShowsEachPressableButtonWhereItsLayoutPutsIt) {
    enter("MainMenu");
    Client window(engine(), offscreen());
    ASSERT_TRUE(window.frame());
    const Picture picture = window.capture();
    ASSERT_EQ(picture.width, 1280);
    const std::vector<Button*> buttons = engine::pressable_buttons(engine());
    ASSERT_EQ(buttons.size(), 2U);
    for (const Button* shown : buttons) {
        SCOPED_TRACE(shown->object().name());
        const engine::Rect area = shown->object().get_component<RectTransform>()->canvas_rect();
        const int x = static_cast<int>(area.x + area.width / 2);
        const int y = static_cast<int>(area.y + area.height / 2);
        EXPECT_EQ(picture.pixel(x, y), rgba_of(kButtonColour));
        // Three pixels left of the edge must already be background, which catches a button drawn
        // too wide or shifted left. The centre alone would miss that.
        EXPECT_EQ(picture.pixel(static_cast<int>(area.x) - 3, y), rgba_of(kBackColour));
    }
}

TEST_F(ClientTest, AClickOnPlayReachesModeSelectionAtAnyWindowSize) {
    // The second size has another shape, 4:3 instead of 16:9, so a click in canvas units has to be
    // mapped through a different scale and margin.
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // The pass before ended in modeSelection, so the menu is loaded again.
        enter("MainMenu");
        const engine::Rect play = rect_of("Canvas/Play");
        ClientOptions options = offscreen(width, height);
        // Five units inside the button's corner, so a small error in the mapping already makes the
        // click miss. It comes in frame 2, and the run has 4 frames in which to change scene.
        options.script = parse_input_script("2 click " + std::to_string(play.x + 5) + " " +
                                            std::to_string(play.y + 5));
        options.frames = 4;
        Client window(engine(), std::move(options));
        EXPECT_EQ(window.run(), 4);
        EXPECT_EQ(engine().active_scene_name(), "modeSelection");
    }
}

TEST_F(ClientTest, AClickBesideTheButtonsChangesNothing) {
    enter("MainMenu");
    const engine::Rect play = rect_of("Canvas/Play");
    ClientOptions options = offscreen();
    // Ten units left of the button, level with its upper part, so only the horizontal position
    // makes it a miss.
    options.script = parse_input_script("2 click " + std::to_string(play.x - 10) + " " +
                                        std::to_string(play.y + 10));
    options.frames = 4;
    Client window(engine(), std::move(options));
    window.run();
    EXPECT_EQ(engine().active_scene_name(), "MainMenu");
}

TEST_F(ClientTest, EscapePausesAndResumesThroughTheScenesOwnButtons) {
    // The counter is static and outlives the scene, so it starts again from zero here.
    ScreenScript::pauses = 0;
    enter("GamePlay");
    ClientOptions options = offscreen();
    // The taps fall in frames 2 and 4, which is why the panel is looked for after two frames and
    // again after four.
    options.script = parse_input_script("2 key Escape tap\n4 key Escape tap\n");
    Client window(engine(), std::move(options));
    window.frame();
    window.frame();
    EXPECT_TRUE(engine().find("Canvas/PauseMenu") != nullptr) << "the pause panel shows";
    window.frame();
    window.frame();
    EXPECT_TRUE(engine().find("Canvas/PauseMenu") == nullptr) << "resumed from the panel";
    // The pause button was there all along, so the second Esc had both buttons to choose from and
    // had to prefer Resume.
    EXPECT_TRUE(engine().find("Canvas/Pause") != nullptr);
    EXPECT_EQ(ScreenScript::pauses, 1) << "the second Esc resumed rather than paused again";
}

TEST_F(ClientTest, AWindowOnADisplayThatIsNotThereIsAClearErrorNotAnInvisibleGame) {
    enter("MainMenu");
    const testing::ScopedEnvironment display("DISPLAY", ":4179");
    const testing::NoSessionBus no_bus;
    ::unsetenv("WAYLAND_DISPLAY");
    // Not offscreen, so a real display is needed, and the one named above is not there. Quietly
    // falling back to a hidden window would leave a player with nothing to see.
    ClientOptions options;
    options.sound = false;
    EXPECT_THROW(Client(engine(), std::move(options)), WindowUnavailable);
}

TEST(FramePacerTest, SleepsOutTheRestOfEachPeriodAndStartsAfreshAfterALateFrame) {
    using namespace std::chrono_literals;
    FramePacer::Clock::time_point now{};
    std::vector<FramePacer::Clock::duration> sleeps;
    // At 50 frames a second the period is 20 ms. Both clock and sleep are replaced, and each sleep
    // moves the clock on by its own length, so the test takes no real time and its numbers are
    // exact.
    FramePacer pacer(
        50, [&] { return now; },
        [&](FramePacer::Clock::duration wait) {
            sleeps.push_back(wait);
            now += wait;
        });
    pacer.wait_for_next_frame();  // the first frame sets the beat
    now += 5ms;
    pacer.wait_for_next_frame();
    now += 19ms;
    pacer.wait_for_next_frame();
    now += 70ms;  // a slow frame: no sleep, and no burst of short frames after it
    pacer.wait_for_next_frame();
    now += 10ms;
    pacer.wait_for_next_frame();
    // From a start at 0, the work ends at 5 and sleeps 15 to reach 20; it ends at 39 and sleeps 1
    // to reach 40. The slow frame ends at 110, past its due time of 60, so it does not sleep and
    // the beat restarts there. The last ends at 120 and sleeps 10 to reach 130.
    ASSERT_EQ(sleeps.size(), 3U);
    EXPECT_EQ(sleeps[0], 15ms);
    EXPECT_EQ(sleeps[1], 1ms);
    EXPECT_EQ(sleeps[2], 10ms);
}

TEST_F(ClientTest, F12SavesNumberedScreenshotsOnlyTheOwnerCanRead) {
    const testing::TempDir dir;
    // Screenshots go below the data path, so it is pointed at a temporary directory before the
    // window opens.
    host().set_data_path(dir.path());
    enter("MainMenu");
    ClientOptions options = offscreen(320, 180);
    // Two taps in two frames must give two files; the second may not overwrite the first.
    options.script = parse_input_script("1 key F12 tap\n2 key F12 tap\n");
    options.frames = 3;
    Client window(engine(), std::move(options));
    window.run();
    for (const char* name : {"sortie-1.png", "sortie-2.png"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = dir / "screenshots" / name;
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(read_png(file).width, 320);
        // The mask leaves only the nine ordinary permission bits, and comparing them for equality
        // makes any right for group or others fail the test.
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // A directory also needs the owner's execute bit, since without it the files inside cannot be
    // reached.
    EXPECT_EQ(
        std::filesystem::status(dir / "screenshots").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
}

TEST_F(ClientTest, ALockedCursorIsCapturedWhileTheGameRunsAndEscLetsItGo) {
    enter("GamePlay");
    Client window(engine(), offscreen());
    // Places an event at the middle of an area, moved sideways by dx. The caller still has to set
    // its kind.
    const auto at = [](const engine::Rect& area, float dx = 0.0f) {
        ScriptEvent event;
        event.point = {area.x + area.width / 2.0f + dx, area.y + area.height / 2.0f};
        return event;
    };
    const engine::Rect pause = rect_of("Canvas/Pause");
    // The pointer is steered onto the pause button before the cursor is locked, so that is where
    // it stays once captured.
    ScriptEvent aim = at(pause);
    aim.kind = ScriptEvent::Kind::move;
    window.give(aim);
    window.frame();
    EXPECT_TRUE(window.cursor().shown);
    EXPECT_FALSE(window.cursor().captured);

    kits::TouchInput::set_cursor_locked(true);
    window.frame();
    EXPECT_TRUE(window.cursor().captured);
    EXPECT_FALSE(window.cursor().shown);

    // Captured, a press lands where the pointer was steered, not where the system put the mouse.
    for (const auto kind : {ScriptEvent::Kind::down, ScriptEvent::Kind::up}) {
        // These presses claim a point 400 units beside the button, whose half width is only 150.
        // The game can pause only if the captured pointer's place is used instead.
        ScriptEvent press = at(pause, 400.0f);
        press.kind = kind;
        window.give(press);
    }
    window.frame();
    EXPECT_NE(engine().find("Canvas/PauseMenu"), nullptr);

    ScriptEvent escape;
    escape.kind = ScriptEvent::Kind::key_tap;
    escape.key = "Escape";
    window.give(escape);
    window.frame();
    EXPECT_FALSE(window.cursor().captured) << "Esc lets go";
    EXPECT_TRUE(window.cursor().shown);
    // 500 units left of the centre lies outside both the panel and the buttons, so this click does
    // nothing except take the cursor back.
    ScriptEvent click = at(rect_of("Canvas/Back"), -500.0f);
    click.kind = ScriptEvent::Kind::click;
    window.give(click);
    window.frame();
    EXPECT_TRUE(window.cursor().captured) << "a click takes it back";

    engine::Time::set_scale(0.0f);  // a frozen screen wants a free pointer
    window.frame();
    EXPECT_FALSE(window.cursor().captured);
    // The time scale is shared by the whole program, so it is put back before the next check,
    // which would otherwise see a frozen game.
    engine::Time::set_scale(1.0f);
    kits::TouchInput::set_cursor_locked(false);
    // Hiding the pointer is separate from locking it: with the lock off it must be hidden yet not
    // captured.
    kits::TouchInput::set_pointer_visible(false);
    window.frame();
    EXPECT_FALSE(window.cursor().captured);
    EXPECT_FALSE(window.cursor().shown);
}

TEST_F(ClientTest, FilledImagesShowTheirAmountAsTheirFillMethodSays) {
    host().scenes().add("Gauge", [](engine::Engine&) {
        SceneObject& canvas = canvas_with_back();
        element("Dial", canvas, {}, {200, 200}).add_component<Image>().color = kButtonColour;
    });
    enter("Gauge");
    Client window(engine(), offscreen());
    // Every case reuses this one image in the same scene, so each sets all four fill properties
    // again.
    auto* dial = engine().find("Canvas/Dial")->get_component<Image>();
    dial->filled = true;

    using Method = engine::FillMethod;
    struct Probe {
        int dx;
        int dy;
        bool filled;
    };
    struct Case {
        const char* name;
        Method method;
        // In the radial cases 0 starts the sweep at the top and 2 at the bottom. The straight
        // fills use 0 for the left edge and for the bottom edge.
        std::int32_t origin;
        bool clockwise;
        // The share of a full turn, or of the width or height. Three eighths is 135 degrees
        // clockwise from the top: the probe at 80, 20 lies at about 104 degrees and is filled, the
        // one at 40, 80 at about 153 and is not. At 0.95 the sweep ends at 342 degrees, so the
        // probe at -5, -95, near 357, stays empty.
        float amount;
        std::vector<Probe> probes;
    };
    // Probes are offsets from the dial's centre, screen y down.
    const std::vector<Case> cases = {
        {"a quarter clockwise from the top",
         Method::radial,
         0,
         true,
         0.25f,
         {{50, -50, true}, {-50, -50, false}, {50, 50, false}, {-50, 50, false}}},
        {"three eighths reach past three o'clock",
         Method::radial,
         0,
         true,
         0.375f,
         {{80, 20, true}, {60, 40, true}, {40, 80, false}, {-50, -50, false}}},
        {"a quarter anticlockwise from the top",
         Method::radial,
         0,
         false,
         0.25f,
         {{-50, -50, true}, {50, -50, false}}},
        {"a quarter clockwise from the bottom",
         Method::radial,
         2,
         true,
         0.25f,
         {{-50, 50, true}, {50, 50, false}, {-50, -50, false}}},
        {"nearly full leaves a sliver before the top",
         Method::radial,
         0,
         true,
         0.95f,
         {{90, 90, true}, {-90, -90, true}, {-5, -95, false}}},
        {"empty shows nothing", Method::radial, 0, true, 0.0f, {{50, -50, false}}},
        {"half across from the left, as before",
         Method::horizontal,
         0,
         true,
         0.5f,
         {{-50, 0, true}, {50, 0, false}}},
        {"half up from the bottom",
         Method::vertical,
         0,
         true,
         0.5f,
         {{0, 50, true}, {0, -50, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dial->fill_method = c.method;
        dial->fill_origin = c.origin;
        dial->fill_clockwise = c.clockwise;
        dial->set_fill_amount(c.amount);
        window.frame();
        const Picture picture = window.capture();
        for (const Probe& probe : c.probes) {
            SCOPED_TRACE(std::to_string(probe.dx) + "," + std::to_string(probe.dy));
            // 640, 360 is the middle of the window and of the dial, which reaches 100 pixels each
            // way, so every probe falls inside it.
            EXPECT_EQ(picture.pixel(640 + probe.dx, 360 + probe.dy),
                      rgba_of(probe.filled ? kButtonColour : kBackColour));
        }
    }
}

TEST_F(ClientTest, ScriptedScreenshotsAndQuitStopTheRun) {
    const testing::TempDir dir;
    enter("MainMenu");
    ClientOptions options = offscreen(320, 180);
    // No frame count is set, so it is the scripted quit in frame 3 that ends the run.
    options.script =
        parse_input_script("2 screenshot " + (dir / "menu.png").string() + "\n3 quit\n");
    // A picture apart from the scripted one: the script asks for its own in frame 2, and both
    // files must exist after the run.
    options.screenshot = dir / "last.png";
    Client window(engine(), std::move(options));
    EXPECT_EQ(window.run(), 3);
    EXPECT_EQ(read_png(dir / "menu.png").width, 320);
    EXPECT_EQ(read_png(dir / "last.png").height, 180);
}

}  // namespace
}  // namespace sortie::client
