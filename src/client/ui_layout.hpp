#pragma once

#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::client {

/// One UI element as this frame shows it. The pointers hold only until the engine steps again:
/// the list is made afresh for every frame and never kept.
struct UiItem {
    engine::SceneObject* object = nullptr;
    engine::Rect rect;
    /// The product of the alphas of the enabled canvas groups on the object and above it.
    float alpha = 1.0f;
    /// False below a canvas group that lets presses through.
    bool blocks_presses = true;
    engine::Image* image = nullptr;
    engine::Text* text = nullptr;
    engine::Slider* slider = nullptr;
    engine::Button* button = nullptr;

    /// Whether the pointer stops at this element: a visible picture, a slider or a button. Texts
    /// never do, so a label on a button leaves the press to the button.
    [[nodiscard]] bool takes_pointer() const;
};

/// Every visible UI element below a Canvas, in drawing order (scene order; later on top).
[[nodiscard]] std::vector<UiItem> collect_ui(const engine::Engine& engine);

/// The topmost element at `point` that stops the pointer, or nullptr.
[[nodiscard]] const UiItem* hit_test(const std::vector<UiItem>& items, engine::Vec2 point);

/// The button a press at `point` reaches: the one on the topmost element there or on its nearest
/// parent. nullptr when the press lands on no button or on something that covers the buttons.
[[nodiscard]] engine::Button* button_at(const std::vector<UiItem>& items, engine::Vec2 point);

/// Presses the first pressable button whose press list calls `method`, as a click on it would.
/// Returns whether one was pressed. The keyboard's shortcuts use this, so they obey the same
/// interactable flags and canvas groups as the pointer.
bool press_button_calling(const engine::Engine& engine, std::string_view method);

}  // namespace sortie::client
