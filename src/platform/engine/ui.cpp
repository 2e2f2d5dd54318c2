/*
 * Lays out UI rectangles, keeps fill and slider values in range, and finds and presses buttons.
 * Layout and the interaction test walk up the parents on every call and keep nothing, so they
 * follow changes in the tree at once. A press passes can_press() and hands each entry to run(),
 * which switches the target object on or off or calls a handler by name. An entry that cannot be
 * carried out is logged and the next one still runs.
 */
#include "platform/engine/ui.hpp"

#include <algorithm>
#include <functional>

#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/text.hpp"

namespace sortie::engine {
namespace {

constexpr Rect kWholeCanvas{0.0f, 0.0f, kReferenceCanvasSize.x, kReferenceCanvasSize.y};

/// The rectangle a RectTransform on `object` lays itself out in.
Rect parent_rect(const SceneObject& object) {
    // The nearest ancestor with a RectTransform decides; objects without one are stepped over.
    // canvas_rect() calls back here for that ancestor, so the two recurse once for each
    // RectTransform up to the canvas.
    for (const SceneObject* at = object.parent(); at != nullptr; at = at->parent()) {
        if (const auto* layout = at->get_component<RectTransform>(); layout != nullptr) {
            return layout->canvas_rect();
        }
        if (at->get_component<Canvas>() != nullptr) {
            break;
        }
    }
    return kWholeCanvas;
}

bool refuses_interaction(const SceneObject& object) {
    for (const SceneObject* at = &object; at != nullptr; at = at->parent()) {
        for (const CanvasGroup* group : at->get_components<CanvasGroup>()) {
            // One enabled group with either flag off, on the object or anywhere above it, is
            // enough to refuse, and no group below can lift that. A disabled group has no say.
            if (group->enabled() && (!group->interactable || !group->blocks_raycasts)) {
                return true;
            }
        }
    }
    return false;
}

// NaN fails the comparison and counts as empty.
float clamp_fill(float amount) {
    return amount >= 0.0f ? std::min(amount, 1.0f) : 0.0f;
}

// Lists a parent's buttons before those of its children. A destroyed or inactive object takes its
// whole subtree out; a button that cannot be pressed does not, and the ones below it are still
// tested.
void collect_pressable(const SceneObject& object, std::vector<Button*>& found) {
    if (object.destroyed() || !object.active_in_hierarchy()) {
        return;
    }
    for (Button* button : object.get_components<Button>()) {
        if (button->can_press()) {
            found.push_back(button);
        }
    }
    for (const SceneObject* child : object.children()) {
        collect_pressable(*child, found);
    }
}

}  // namespace

void RectTransform::describe(Fields& fields) {
    fields("anchor_min", anchor_min);
    fields("anchor_max", anchor_max);
    fields("pivot", pivot);
    fields("anchored_position", anchored_position);
    fields("size", size);
}

Rect RectTransform::canvas_rect() const {
    if (object().get_component<Canvas>() != nullptr) {
        return kWholeCanvas;
    }
    const Rect parent = parent_rect(object());
    const float left = parent.x + anchor_min.x * parent.width;
    const float top = parent.y + anchor_min.y * parent.height;
    const float right = parent.x + anchor_max.x * parent.width;
    const float bottom = parent.y + anchor_max.y * parent.height;
    // The size is added to the span between the anchors. In a parent at x = 0 and 100 wide,
    // anchors 0 and 1 with size -20 give a width of 80; both anchors at 0.5 with size 40 give 40.
    const float width = right - left + size.x;
    const float height = bottom - top + size.y;
    // The pivot is a point between the anchors and also a point within the rectangle, which is
    // hung from it. In the first case above, pivot 0.5 and no offset give pivot_x = 50 and x = 50
    // - 0.5 * 80 = 10, a margin of 10 on both sides.
    const float pivot_x = left + (right - left) * pivot.x + anchored_position.x;
    const float pivot_y = top + (bottom - top) * pivot.y + anchored_position.y;
    return {pivot_x - pivot.x * width, pivot_y - pivot.y * height, width, height};
}

void CanvasScaler::describe(Fields& fields) {
    fields("reference_resolution", reference_resolution);
}

void Text::describe(Fields& fields) {
    fields("text", text);
    fields("color", color);
    fields("font_size", font_size);
    // The handler captures this, so it may be called only while the component lives; the same
    // holds for those of Image and Slider.
    fields.handler("set_text", [this](const std::string& value) { text = value; });
}

float Image::fill_amount() const {
    // describe() hands fill_amount_ itself to the fields, past the setter, so the value is clamped
    // on reading too.
    return clamp_fill(fill_amount_);
}

void Image::set_fill_amount(float amount) {
    fill_amount_ = clamp_fill(amount);
}

void Image::describe(Fields& fields) {
    fields("sprite", sprite);
    fields("color", color);
    fields("fill_amount", fill_amount_);
    fields("filled", filled);
    fields("fill_method", fill_method);
    fields("fill_origin", fill_origin);
    fields("fill_clockwise", fill_clockwise);
    fields.handler("set_fill_amount", [this](float amount) { set_fill_amount(amount); });
}

float Slider::value() const {
    // The bounds may stand either way round: 10 and 0 clamp to the same range as 0 and 10. A NaN
    // value fails the comparison below and reads as the lower bound.
    const float low = std::min(min_value, max_value);
    const float high = std::max(min_value, max_value);
    return value_ >= low ? std::min(value_, high) : low;
}

void Slider::set_value(float value) {
    // value() reads value_, so the raw value is stored first and then replaced by its clamped
    // form. With bounds 0 and 10, setting 15 keeps 10, and raising the maximum later does not
    // bring 15 back.
    value_ = value;
    value_ = this->value();
}

float Slider::normalized_value() const {
    // The span keeps its sign, so reversed bounds run backwards: from 10 to 0, a value of 2.5
    // gives -7.5 / -10 = 0.75. Equal bounds give 0 instead of a division by zero.
    const float span = max_value - min_value;
    return span != 0.0f ? (value() - min_value) / span : 0.0f;
}

void Slider::describe(Fields& fields) {
    fields("min_value", min_value);
    fields("max_value", max_value);
    fields("value", value_);
    fields.handler("set_value", [this](float value) { set_value(value); });
}

void CanvasGroup::describe(Fields& fields) {
    fields("alpha", alpha);
    fields("interactable", interactable);
    fields("blocks_raycasts", blocks_raycasts);
}

void PressEntry::describe(Fields& fields) {
    fields("target", target);
    fields("component", component);
    fields("method", method);
    fields("argument", argument);
}

bool Button::can_press() const {
    return is_active_and_enabled() && interactable && !refuses_interaction(object());
}

// True means the button could be pressed, not that its entries worked. The test is made once, so
// an entry that turns interactable off does not stop those after it.
bool Button::press() {
    if (!can_press()) {
        return false;
    }
    // An entry may change this list (or destroy the button); the press runs what was there.
    const std::vector<PressEntry> entries = on_press;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        run(entries[i], i);
    }
    return true;
}

void Button::run(const PressEntry& entry, std::size_t index) {
    Engine& engine = object().engine();
    const auto fail = [&](const std::string& reason) {
        engine.logger().error("Button on \"" + object().path() + "\": on_press[" +
                              std::to_string(index) + "]: " + reason);
    };
    SceneObject* target = entry.target.get();
    if (target == nullptr) {
        fail(entry.target.id() ? "the target object has been destroyed"
                               : "no target object is set");
        return;
    }
    // An empty component name addresses the object itself. The argument must already hold a bool;
    // a number is not converted.
    if (entry.component.empty()) {
        if (entry.method != "set_active") {
            fail("scene objects have no built-in \"" + entry.method + "\"; only set_active");
            return;
        }
        const bool* active = std::get_if<bool>(&entry.argument);
        if (active == nullptr) {
            fail("set_active takes a bool");
            return;
        }
        target->set_active(*active);
        return;
    }
    Component* component = target->get_component_by_type_name(entry.component);
    if (component == nullptr) {
        fail(in_quotes(target->path()) + " has no " + entry.component);
        return;
    }
    // The callback borrows entry, component and fail by reference, so it is good only until run()
    // returns.
    engine.guarded(*component, "press", [&] {
        std::string error;
        if (!invoke_handler(*component, entry.method, entry.argument, &error)) {
            fail(error);
        }
    });
}

void Button::describe(Fields& fields) {
    fields("interactable", interactable);
    fields("on_press", on_press);
}

std::vector<Button*> pressable_buttons() {
    return pressable_buttons(Engine::current());
}

std::vector<Button*> pressable_buttons(const Engine& engine) {
    std::vector<Button*> found;
    for (const SceneObject* root : engine.roots()) {
        // Templates are left out only here, at the roots; the overload that takes a root object
        // does not ask.
        if (!root->is_template()) {
            collect_pressable(*root, found);
        }
    }
    return found;
}

std::vector<Button*> pressable_buttons(const SceneObject& root) {
    std::vector<Button*> found;
    collect_pressable(root, found);
    return found;
}

}  // namespace sortie::engine
