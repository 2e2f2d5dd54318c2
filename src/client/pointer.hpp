#pragma once

#include <vector>

#include "client/ui_layout.hpp"
#include "client/ui_painter.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

/// A button is pressed the way players expect: down on it, up on the same button. Sliding off
/// before letting go cancels. Buttons are remembered by id, so one destroyed meanwhile is
/// simply gone.
class PointerInput {
  public:
    void move(engine::Vec2 point, const std::vector<UiItem>& items);
    /// Also hands the point to the immediate-mode GUI pass, whose buttons answer clicks.
    void down(engine::Vec2 point, const std::vector<UiItem>& items, engine::Engine& engine);
    /// Returns whether a button ran its press list.
    bool up(engine::Vec2 point, const std::vector<UiItem>& items);
    /// Whether the last down landed on UI that stops the pointer (the view takes it otherwise).
    [[nodiscard]] bool down_on_ui() const { return down_on_ui_; }

    [[nodiscard]] PointerLooks looks() const { return {hovered_, pressed_}; }

  private:
    engine::ObjectId hovered_;
    engine::ObjectId pressed_;
    bool down_on_ui_ = false;
};

}  // namespace sortie::client
