/*
 * Checks which interface element a press lands on and how the 1280 × 720 canvas is fitted to a
 * window. The fixture builds a small scene with one centred button. Its tests change that scene,
 * flatten it into a list with collect_ui and query the list through button_at or PointerInput, so
 * the list has to be collected after the change under test. Shortcut presses go through the engine
 * instead, and the mapping test at the end needs no scene.
 */
#include "client/ui_layout.hpp"

#include <gtest/gtest.h>

#include <string>

#include "client/canvas_mapping.hpp"
#include "client/pointer.hpp"
#include "fresh_engine.hpp"

namespace sortie::client {
namespace {

using engine::Button;
using engine::CanvasGroup;
using engine::Image;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vec2;

/// A canvas with a button in the middle (400..880 × 300..420) that counts its presses.
class UiLayoutTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        canvas_ = &engine().create_object("Canvas");
        canvas_->add_component<engine::Canvas>();
        button_object_ = &element("Play", *canvas_, {480, 120});
        button_object_->add_component<Image>().color = {0.2f, 0.6f, 0.3f, 1.0f};
        button_ = &button_object_->add_component<Button>();
        engine::PressEntry count;
        // The press targets the button itself and sets it active, which it already is, so pressing
        // does not alter the layout being tested.
        count.target = canvas_->find_child("Play");
        count.method = "set_active";
        count.argument = true;
        button_->on_press.push_back(count);
        // One frame runs before the test body, so tests start from a scene that has already
        // stepped.
        engine().step();
    }

    // Sets just the size, so the element keeps the default placement, centred on its parent. On
    // the canvas, 480 × 120 spans 640 ± 240 by 360 ± 60, which is the button's 400..880 ×
    // 300..420.
    SceneObject& element(std::string name, SceneObject& parent, Vec2 size) {
        SceneObject& object = engine().create_object(std::move(name), &parent);
        object.add_component<RectTransform>().size = size;
        return object;
    }

    /// A whole-canvas panel over the button.
    SceneObject& cover(float alpha) {
        // Created after the button under the same parent, which places it on top.
        SceneObject& panel = element("Cover", *canvas_, {1280, 720});
        panel.add_component<Image>().color = {0, 0, 0, alpha};
        return panel;
    }

    // Collects afresh on each call, so it sees changes made since the last one.
    [[nodiscard]] Button* at_centre() const { return button_at(collect_ui(engine()), {640, 360}); }

    // Borrowed pointers to objects the engine created; SetUp fills them for each test.
    SceneObject* canvas_ = nullptr;
    SceneObject* button_object_ = nullptr;
    Button* button_ = nullptr;
};

TEST_F(UiLayoutTest, PressReachesTheButtonUnderItsLabelAndNothingBeside) {
    SceneObject& label = element("Label", *button_object_, {480, 120});
    // The label covers the button's whole area and is its child, yet it must not swallow the
    // press.
    label.add_component<engine::Text>().text = "PLAY";
    const std::vector<UiItem> items = collect_ui(engine());
    EXPECT_EQ(button_at(items, {640, 360}), button_);
    // One unit inside the top left corner; the next two points lie one unit beyond the left and
    // bottom edges.
    EXPECT_EQ(button_at(items, {401, 301}), button_);
    EXPECT_EQ(button_at(items, {399, 360}), nullptr);
    EXPECT_EQ(button_at(items, {640, 421}), nullptr);
}

TEST_F(UiLayoutTest, WhatCoversTheButtonDecidesWhetherThePressGetsThrough) {
    struct Case {
        const char* what;
        float alpha;
        bool group_blocks;
        bool reaches_button;
    };
    for (const Case& c :
         {Case{"an opaque panel", 0.8f, true, false}, Case{"a fully clear panel", 0.0f, true, true},
          Case{"a panel in a group that lets presses through", 0.8f, false, true}}) {
        SCOPED_TRACE(c.what);
        SceneObject& panel = cover(c.alpha);
        // The panel gets a group in all three cases, so the rows differ by alpha and this flag
        // alone. The second row shows that a clear image lets presses through even where its group
        // blocks.
        panel.add_component<CanvasGroup>().blocks_raycasts = c.group_blocks;
        EXPECT_EQ(at_centre() != nullptr, c.reaches_button);
        // Removed before the next row, or the covers would pile up and an earlier one could decide
        // the result.
        engine().destroy(panel);
        engine().step();
    }
}

TEST_F(UiLayoutTest, HiddenOrDisabledElementsNeitherDrawNorCatchPresses) {
    SceneObject& panel = cover(1.0f);
    panel.set_active(false);
    EXPECT_EQ(at_centre(), button_);
    panel.set_active(true);
    // Switches off the image while its object stays active, the second way of hiding the panel.
    panel.get_component<Image>()->set_enabled(false);
    EXPECT_EQ(at_centre(), button_);
    // The item left is the button; neither the canvas nor the disabled panel adds one.
    EXPECT_EQ(collect_ui(engine()).size(), 1U);
}

TEST_F(UiLayoutTest, GroupAlphaMultipliesDownTheTree) {
    canvas_->add_component<CanvasGroup>().alpha = 0.5f;
    button_object_->add_component<CanvasGroup>().alpha = 0.5f;
    const std::vector<UiItem> items = collect_ui(engine());
    ASSERT_EQ(items.size(), 1U);
    // 0.5 from the canvas times 0.5 from the button's own group.
    EXPECT_FLOAT_EQ(items[0].alpha, 0.25f);
}

TEST_F(UiLayoutTest, PointerPressesOnlyWhenLetGoOnTheSameButton) {
    PointerInput pointer;
    const std::vector<UiItem> items = collect_ui(engine());
    pointer.down({640, 360}, items, engine());
    // The pointer remembers the button by object id from press to release.
    EXPECT_EQ(pointer.looks().pressed, button_object_->id());
    EXPECT_FALSE(pointer.up({100, 100}, items)) << "slid off before letting go";

    pointer.down({640, 360}, items, engine());
    // The release point differs from the press point but is on the same button, which is what
    // counts.
    EXPECT_TRUE(pointer.up({650, 370}, items));
    EXPECT_FALSE(pointer.looks().pressed);
}

TEST_F(UiLayoutTest, ButtonsThatRefusePressesAreNotPressed) {
    PointerInput pointer;
    for (const char* why : {"not interactable", "in a group that is not interactable"}) {
        SCOPED_TRACE(why);
        if (std::string(why) == "not interactable") {
            button_->interactable = false;
        } else {
            // Restored so that in the second pass the group on the canvas is the sole reason for
            // refusing.
            button_->interactable = true;
            canvas_->add_component<CanvasGroup>().interactable = false;
        }
        const std::vector<UiItem> items = collect_ui(engine());
        pointer.down({640, 360}, items, engine());
        EXPECT_FALSE(pointer.looks().pressed);
        EXPECT_FALSE(pointer.up({640, 360}, items));
        // The disabled look must also appear when the refusal comes from a group further up, not
        // from the button's own flag.
        EXPECT_EQ(look_of(*button_, pointer.looks()), ButtonLook::disabled);
    }
}

TEST_F(UiLayoutTest, ShortcutsPressTheButtonThatCallsTheirHandler) {
    // Rewrites the entry SetUp added, since the search goes by the handler name stored in the
    // button's press entries.
    button_->on_press[0].method = "PauseGame";
    button_->on_press[0].component = "GameController";
    EXPECT_FALSE(press_button_calling(engine(), "ResumeGame"));
    // The press runs (its entry names a component the object lacks, which is an error line).
    EXPECT_TRUE(press_button_calling(engine(), "PauseGame"));
    // A shortcut must not reach a button that is hidden.
    button_object_->set_active(false);
    EXPECT_FALSE(press_button_calling(engine(), "PauseGame"));
}

TEST(CanvasMappingTest, FitsTheCanvasEvenlyAndMapsPointsBack) {
    struct Case {
        int width;
        int height;
        float scale;
        float offset_x;
        float offset_y;
    };
    // The smaller of width / 1280 and height / 720 gives the scale, and the leftover is split
    // evenly. For 1280 × 1024 the scale is 1 and (1024 - 720) / 2 = 152 goes above; for 1920 ×
    // 720, (1920 - 1280) / 2 = 320 goes to the left.
    for (const Case& c : {Case{1280, 720, 1.0f, 0.0f, 0.0f}, Case{2560, 1440, 2.0f, 0.0f, 0.0f},
                          Case{1280, 1024, 1.0f, 0.0f, 152.0f}, Case{1920, 720, 1.0f, 320.0f, 0.0f},
                          Case{0, 0, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const CanvasMapping mapping = CanvasMapping::fit(c.width, c.height);
        EXPECT_FLOAT_EQ(mapping.scale, c.scale);
        EXPECT_FLOAT_EQ(mapping.offset_x, c.offset_x);
        EXPECT_FLOAT_EQ(mapping.offset_y, c.offset_y);
        const SDL_FPoint pixel = mapping.to_screen(Vec2{100.0f, 50.0f});
        const Vec2 back = mapping.to_canvas(pixel.x, pixel.y);
        // A window of size zero has scale 0, which sends every canvas point to one pixel, so there
        // is nothing to map back.
        if (c.scale > 0.0f) {
            EXPECT_FLOAT_EQ(back.x, 100.0f);
            EXPECT_FLOAT_EQ(back.y, 50.0f);
        }
    }
}

}  // namespace
}  // namespace sortie::client
