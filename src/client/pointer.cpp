/*
 * Follows a press from down to up against the UI items given with each call. down() notes the
 * button under the point, and up() presses it only if that same button is still there and can be
 * pressed.
 */
#include "client/pointer.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::client {
namespace {

engine::ObjectId pressable_at(engine::Vec2 point, const std::vector<UiItem>& items) {
    engine::Button* button = button_at(items, point);
    return button != nullptr && button->can_press() ? button->object().id() : engine::ObjectId{};
}

}  // namespace

void PointerInput::move(engine::Vec2 point, const std::vector<UiItem>& items) {
    hovered_ = pressable_at(point, items);
}

void PointerInput::down(engine::Vec2 point, const std::vector<UiItem>& items,
                        engine::Engine& engine) {
    hovered_ = pressable_at(point, items);
    pressed_ = hovered_;
    down_on_ui_ = hit_test(items, point) != nullptr;
    engine::EngineHost(engine).queue_click(point);
}

bool PointerInput::up(engine::Vec2 point, const std::vector<UiItem>& items) {
    // Copied and cleared first, so the press is over even when the release returns early.
    const engine::ObjectId pressed = pressed_;
    pressed_ = {};
    down_on_ui_ = false;
    // An empty id must fail here, or a release over nothing would match a press on nothing.
    if (!pressed || pressable_at(point, items) != pressed) {
        return false;
    }
    engine::Button* button = button_at(items, point);
    return button != nullptr && button->press();
}

}  // namespace sortie::client
