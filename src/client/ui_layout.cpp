/*
 * Flattens the live scene tree into a list of UI items in drawing order and answers pointer
 * questions from that list. The walk takes a parent before its children and carries canvas
 * membership, alpha and press blocking down. Searching the list backwards therefore meets the
 * topmost item first, and a button is then sought from that item upwards. Presses by method name
 * bypass the list and ask the engine for its pressable buttons.
 */
#include "client/ui_layout.hpp"

#include <functional>

namespace sortie::client {
namespace {

// Passed by value down the tree, so a group changes its own subtree and not its siblings.
struct Inherited {
    float alpha = 1.0f;
    bool blocks_presses = true;
};

void collect(engine::SceneObject& object, bool in_canvas, Inherited inherited,
             std::vector<UiItem>& items) {
    // Returning here drops the whole subtree, active children included.
    if (object.destroyed() || !object.active_self()) {
        return;
    }
    in_canvas = in_canvas || object.get_component<engine::Canvas>() != nullptr;
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. Once one lets presses through, no group
    // below it can block them again.
    for (const engine::CanvasGroup* group : object.get_components<engine::CanvasGroup>()) {
        if (group->enabled()) {
            inherited.alpha *= group->alpha;
            inherited.blocks_presses = inherited.blocks_presses && group->blocks_raycasts;
        }
    }
    if (in_canvas) {
        const auto live = [](auto* component) {
            return component != nullptr && component->is_active_and_enabled() ? component : nullptr;
        };
        UiItem item;
        item.object = &object;
        item.alpha = inherited.alpha;
        item.blocks_presses = inherited.blocks_presses;
        item.image = live(object.get_component<engine::Image>());
        item.text = live(object.get_component<engine::Text>());
        item.slider = live(object.get_component<engine::Slider>());
        item.button = live(object.get_component<engine::Button>());
        const auto* layout = object.get_component<engine::RectTransform>();
        if (layout != nullptr && (item.image || item.text || item.slider || item.button)) {
            item.rect = layout->canvas_rect();
            items.push_back(item);
        }
    }
    // Children are visited even when this object made no item, as with a bare layout node.
    for (engine::SceneObject* child : object.children()) {
        collect(*child, in_canvas, inherited, items);
    }
}

}  // namespace

bool UiItem::takes_pointer() const {
    if (!blocks_presses) {
        return false;
    }
    if (button != nullptr || slider != nullptr) {
        return true;
    }
    // A fully clear picture is nothing a player can see, so it does not swallow presses meant
    // for what shows beneath it (faded-out covers stay in the scene).
    return image != nullptr && (image->color.a > 0.0f || static_cast<bool>(image->sprite));
}

std::vector<UiItem> collect_ui(const engine::Engine& engine) {
    std::vector<UiItem> items;
    for (engine::SceneObject* root : engine.roots()) {
        if (!root->is_template()) {
            collect(*root, false, {}, items);
        }
    }
    return items;
}

// The result points into `items`, so it holds only while that vector is unchanged.
const UiItem* hit_test(const std::vector<UiItem>& items, engine::Vec2 point) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->takes_pointer() && it->rect.contains(point)) {
            return &*it;
        }
    }
    return nullptr;
}

engine::Button* button_at(const std::vector<UiItem>& items, engine::Vec2 point) {
    const UiItem* hit = hit_test(items, point);
    if (hit == nullptr) {
        return nullptr;
    }
    // The climb starts at the hit itself, so an icon on a button reaches that button. A cover with
    // no button above it ends in nullptr; items beneath it are not tried.
    for (const engine::SceneObject* at = hit->object; at != nullptr; at = at->parent()) {
        if (auto* button = at->get_component<engine::Button>();
            button != nullptr && button->is_active_and_enabled()) {
            return button;
        }
    }
    return nullptr;
}

bool press_button_calling(const engine::Engine& engine, std::string_view method) {
    for (engine::Button* button : engine::pressable_buttons(engine)) {
        for (const engine::PressEntry& entry : button->on_press) {
            if (entry.method == method) {
                // The first match decides: if its press() returns false, later buttons are not
                // tried.
                return button->press();
            }
        }
    }
    return false;
}

}  // namespace sortie::client
