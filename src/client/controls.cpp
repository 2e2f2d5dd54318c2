#include "client/controls.hpp"

#include <algorithm>
#include <cmath>

#include "client/world_view.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/player_controls.hpp"
#include "platform/kits/touch_input.hpp"

namespace sortie::client {
namespace {

/// The pointer this near the player (world units) sits on it and gives no direction.
constexpr float kLeastAimDistance = 0.5f;

/// Press lists that start something while held (the fire button) run on the way down, so holding
/// them does what it says; the others wait for the release, as buttons do.
bool holds_while_down(const engine::Button& button) {
    return std::any_of(
        button.on_press.begin(), button.on_press.end(),
        [](const engine::PressEntry& entry) { return entry.method == "PullTrigger"; });
}

}  // namespace

void WindowControls::pointer_moved(engine::Vec2 at) {
    pointer_at_ = at;
    pointer_.move(at, items_);
    if (stick_held_) {
        stick_ = stick_offset(at);
    }
}

void WindowControls::pointer_nudged(engine::Vec2 delta) {
    pointer_moved({std::clamp(pointer_at_.x + delta.x, 0.0f, engine::kReferenceCanvasSize.x),
                   std::clamp(pointer_at_.y + delta.y, 0.0f, engine::kReferenceCanvasSize.y)});
}

void WindowControls::pointer_down(engine::Vec2 at) {
    pointer_at_ = at;
    cursor_released_ = false;  // a click takes the cursor back in
    if (ads_.covering()) {
        ads_.press(at, engine_.clock().real_now);
        return;
    }
    if (engine::Button* button = button_at(items_, at);
        button != nullptr && button->can_press() && holds_while_down(*button)) {
        button->press();
        held_trigger_button_ = true;
        return;
    }
    pointer_.down(at, items_, engine_);
    if (pointer_.down_on_ui() || WorldView::player(engine_) == nullptr) {
        return;
    }
    const float dx = at.x - kStickCentre.x;
    const float dy = at.y - kStickCentre.y;
    if (dx * dx + dy * dy <= kStickRadius * kStickRadius * 1.5f) {
        stick_held_ = true;
        stick_ = stick_offset(at);
    } else {
        set_trigger(true);
        held_fire_pointer_ = true;
    }
}

void WindowControls::pointer_up(engine::Vec2 at) {
    pointer_at_ = at;
    if (held_trigger_button_) {
        held_trigger_button_ = false;
        set_trigger(false);
        return;
    }
    if (stick_held_) {
        stick_held_ = false;
        stick_ = {};
    }
    if (held_fire_pointer_) {
        held_fire_pointer_ = false;
        set_trigger(false);
    }
    // A press can change the scene's UI; the next one must see the new layout.
    if (pointer_.up(at, items_)) {
        ++presses_;
        items_ = collect_ui(engine_);
    }
}

engine::Vec2 WindowControls::stick_offset(engine::Vec2 at) {
    engine::Vec2 offset{(at.x - kStickCentre.x) / kStickRadius,
                        (at.y - kStickCentre.y) / kStickRadius};
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (length > 1.0f) {
        offset = {offset.x / length, offset.y / length};
    }
    return offset;
}

void WindowControls::set_trigger(bool pulled) {
    kits::ShooterPlayer* player = WorldView::player(engine_);
    if (player == nullptr) {
        return;
    }
    if (pulled) {
        // The shot goes where the pointer is now, not where it was last frame: a click on an
        // enemy hits that enemy.
        aim_at_pointer(true);
        kits::PlayerControls::pull_trigger(*player);
    } else {
        kits::PlayerControls::release_trigger(*player);
    }
}

WindowRequest WindowControls::key_down(SDL_Keycode key) {
    if (key == SDLK_F11) {
        return WindowRequest::toggle_fullscreen;
    }
    if (key == SDLK_F12) {
        return WindowRequest::screenshot;
    }
    if (ads_.covering()) {
        return WindowRequest::none;  // the ad on screen has the player's attention
    }
    switch (key) {
        case SDLK_ESCAPE:
            // Esc always lets go of a captured cursor; a click in the window takes it back.
            cursor_released_ = true;
            // The pause panel's resume comes first: the pause button under the panel stays
            // pressable, and pressing it again would pause (and ask for an ad) once more.
            if (!press_button_calling(engine_, "ResumeGame")) {
                press_button_calling(engine_, "PauseGame");
            }
            break;
        case SDLK_f:
            if (!press_button_calling(engine_, "autoshoting")) {
                press_button_calling(engine_, "noauto");
            }
            break;
        case SDLK_SPACE:
            set_trigger(true);
            break;
        default:
            break;
    }
    set_direction_key(key, true);
    return WindowRequest::none;
}

void WindowControls::key_up(SDL_Keycode key) {
    if (key == SDLK_SPACE) {
        set_trigger(false);
    }
    set_direction_key(key, false);
}

void WindowControls::set_direction_key(SDL_Keycode key, bool held) {
    switch (key) {
        case SDLK_w:
        case SDLK_UP:
            up_ = held;
            break;
        case SDLK_s:
        case SDLK_DOWN:
            down_ = held;
            break;
        case SDLK_a:
        case SDLK_LEFT:
            left_ = held;
            break;
        case SDLK_d:
        case SDLK_RIGHT:
            right_ = held;
            break;
        default:
            break;
    }
}

bool WindowControls::wants_capture() const {
    return kits::TouchInput::cursor_locked() && !cursor_released_ && !ads_.covering() &&
           engine_.clock().scale > 0.0f;
}

void WindowControls::aim_at_pointer(bool turn_now) {
    kits::ShooterPlayer* player = WorldView::player(engine_);
    if (player == nullptr || stick_held_) {
        return;
    }
    const engine::Vec3 at = player->transform().position();
    const engine::Vec3 target = WorldView::to_world(pointer_at_, at);
    const float dx = target.x - at.x;
    const float dz = target.z - at.z;
    if (dx * dx + dz * dz > kLeastAimDistance * kLeastAimDistance) {
        kits::PlayerControls::face(*player, target, 0.0f, turn_now);
    }
}

void WindowControls::apply() {
    kits::ShooterPlayer* player = WorldView::player(engine_);
    if (player == nullptr) {
        return;
    }
    engine::Vec2 walk{static_cast<float>(right_) - static_cast<float>(left_),
                      static_cast<float>(up_) - static_cast<float>(down_)};
    if (stick_held_) {
        walk = {stick_.x, -stick_.y};
    }
    aim_at_pointer(false);
    kits::PlayerControls::walk_on_ground(*player, walk);
}

}  // namespace sortie::client
