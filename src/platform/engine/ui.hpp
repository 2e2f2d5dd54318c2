#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::engine {

class Engine;
class SceneObject;

/// Every UI layout is made on this canvas; the window scales it to the screen.
inline constexpr Vec2 kReferenceCanvasSize{1280.0f, 720.0f};

/// The layout rectangle of a UI element, relative to the nearest parent RectTransform (or the whole
/// reference canvas). Everything is in the canvas's frame: origin top-left, y down, so anchor (0,
/// 0) is the parent's top-left corner and (1, 1) its bottom-right.
class RectTransform : public Component {
  public:
    static constexpr std::string_view kTypeName = "RectTransform";

    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    /// The point of this rectangle placed at the anchors, as a fraction of its size.
    Vec2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchor point.
    Vec2 anchored_position;
    /// Added to the span between the anchors; with both anchors equal it is the whole size.
    Vec2 size{100.0f, 100.0f};

    void describe(Fields& fields) override;

    /// Where the element sits on the reference canvas. An object holding a Canvas covers all of it.
    [[nodiscard]] Rect canvas_rect() const;
};

/// Marks the root of a UI tree.
class Canvas : public Component {
  public:
    static constexpr std::string_view kTypeName = "Canvas";
};

class CanvasScaler : public Component {
  public:
    static constexpr std::string_view kTypeName = "CanvasScaler";

    Vec2 reference_resolution = kReferenceCanvasSize;

    void describe(Fields& fields) override;
};

class Text : public Component {
  public:
    static constexpr std::string_view kTypeName = "Text";

    std::string text;
    Color color{0.2f, 0.2f, 0.2f, 1.0f};
    std::int32_t font_size = 14;

    void describe(Fields& fields) override;
};

/// How a filled image shows its fill amount: as a bar across, a bar upward, or a sweep around its
/// centre like a clock hand.
enum class FillMethod { horizontal, vertical, radial };

template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 3> names{"Horizontal", "Vertical", "Radial"};
};

class Image : public Component {
  public:
    static constexpr std::string_view kTypeName = "Image";

    Sprite sprite;
    Color color = Color::white();
    /// Drawn only partly, by fill_amount, when set.
    bool filled = false;
    FillMethod fill_method = FillMethod::horizontal;
    /// The side the fill grows from. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    /// Radial: 0 top, 1 right, 2 bottom, 3 left. Any other value counts as 0.
    std::int32_t fill_origin = 0;
    /// Which way a radial fill sweeps from its origin.
    bool fill_clockwise = true;

    /// Always within 0..1, whatever a file set.
    [[nodiscard]] float fill_amount() const;
    /// Clamps to 0..1; NaN counts as 0.
    void set_fill_amount(float amount);

    void describe(Fields& fields) override;

  private:
    float fill_amount_ = 1.0f;
};

class Slider : public Component {
  public:
    static constexpr std::string_view kTypeName = "Slider";

    float min_value = 0.0f;
    float max_value = 1.0f;

    /// Always within the range, whatever a file set or however the range changed since.
    [[nodiscard]] float value() const;
    /// Clamps into [min_value, max_value]; NaN counts as min_value.
    void set_value(float value);
    /// The value as 0..1 of the range; 0 for an empty range.
    [[nodiscard]] float normalized_value() const;

    void describe(Fields& fields) override;

  private:
    float value_ = 0.0f;
};

/// Fades and gates everything below its object.
class CanvasGroup : public Component {
  public:
    static constexpr std::string_view kTypeName = "CanvasGroup";

    float alpha = 1.0f;
    bool interactable = true;
    bool blocks_raycasts = true;

    void describe(Fields& fields) override;
};

/// One call a button makes when pressed. An empty `component` means the target object's own
/// `set_active`, which takes a bool argument.
struct PressEntry {
    ObjectRef target;
    std::string component;
    std::string method;
    HandlerArgument argument;

    void describe(Fields& fields);
};

class Button : public Component {
  public:
    static constexpr std::string_view kTypeName = "Button";

    bool interactable = true;
    std::vector<PressEntry> on_press;

    /// Active and enabled, interactable, and no enabled CanvasGroup on its object or above it
    /// refuses interaction or raycasts.
    [[nodiscard]] bool can_press() const;
    /// Runs the press list in order when can_press(). A failing entry becomes an error line naming
    /// this button's object and the rest still run. Returns whether the press was accepted.
    bool press();

    void describe(Fields& fields) override;

  private:
    void run(const PressEntry& entry, std::size_t index);
};

/// Every button press() would accept, in scene order: for the bot and the window.
[[nodiscard]] std::vector<Button*> pressable_buttons();
[[nodiscard]] std::vector<Button*> pressable_buttons(const Engine& engine);
/// Those at or below `root` (one canvas), in scene order.
[[nodiscard]] std::vector<Button*> pressable_buttons(const SceneObject& root);

}  // namespace sortie::engine
