/*
 * Script events and a person's input meet in SDL's event queue here. give() only pushes events
 * onto that queue; nothing reaches the controls until poll() drains it. Scripted points start in
 * canvas units, become window pixels or touch fractions in the push helpers, and are turned back
 * into canvas units by poll(). What the events ask of the window itself (quit, fullscreen,
 * screenshot) comes back in the outcome of poll().
 */
#include "client/input.hpp"

#include <optional>

#include "client/world_view.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::client {
namespace {

// Looks through the enemies the engine finds, keeps the closest by world distance, and places it
// on the canvas with the player's position as the reference. Empty when there is no player, or no
// enemy that is both enabled and alive.
std::optional<engine::Vec2> nearest_enemy_on_canvas(const engine::Engine& engine) {
    const kits::ShooterPlayer* player = WorldView::player(engine);
    if (player == nullptr) {
        return std::nullopt;
    }
    const engine::Vec3 at = player->transform().position();
    const kits::ShooterEnemy* nearest = nullptr;
    float best = 0.0f;
    for (const kits::ShooterEnemy* enemy : engine.find_objects_of_type<kits::ShooterEnemy>()) {
        const float distance = engine::Vec3::distance(enemy->transform().position(), at);
        // The null check lets the first live enemy in whatever `best` holds. The strict comparison
        // keeps the earlier of two equals: distances 9, 4, 4 pick the second enemy.
        if (enemy->is_active_and_enabled() && !enemy->dead() &&
            (nearest == nullptr || distance < best)) {
            best = distance;
            nearest = enemy;
        }
    }
    if (nearest == nullptr) {
        return std::nullopt;
    }
    return WorldView::to_canvas(nearest->transform().position(), at);
}

}  // namespace

void WindowInput::give(const ScriptEvent& event) {
    using Kind = ScriptEvent::Kind;
    switch (event.kind) {
        case Kind::move:
            push_mouse(SDL_MOUSEMOTION, event.point);
            break;
        case Kind::down:
            push_mouse(SDL_MOUSEBUTTONDOWN, event.point);
            break;
        case Kind::up:
            push_mouse(SDL_MOUSEBUTTONUP, event.point);
            break;
        case Kind::click:
            // The motion goes first so the pointer is at the point when the button goes down. With
            // a captured cursor poll() presses at the pointer and ignores the button event's own
            // coordinates, so without it the press would land at the old place.
            push_mouse(SDL_MOUSEMOTION, event.point);
            push_mouse(SDL_MOUSEBUTTONDOWN, event.point);
            push_mouse(SDL_MOUSEBUTTONUP, event.point);
            break;
        case Kind::key_down:
            push_key(SDL_KEYDOWN, event.key);
            break;
        case Kind::key_up:
            push_key(SDL_KEYUP, event.key);
            break;
        case Kind::key_tap:
            // Both halves are queued together, so one poll() hands the controls the press and the
            // release.
            push_key(SDL_KEYDOWN, event.key);
            push_key(SDL_KEYUP, event.key);
            break;
        case Kind::touch_down:
            push_touch(SDL_FINGERDOWN, event.point);
            break;
        case Kind::touch_move:
            push_touch(SDL_FINGERMOTION, event.point);
            break;
        case Kind::touch_up:
            push_touch(SDL_FINGERUP, event.point);
            break;
        case Kind::aim:
            // Without a target nothing is queued and the pointer stays where it is.
            if (const std::optional<engine::Vec2> enemy = nearest_enemy_on_canvas(engine_)) {
                push_mouse(SDL_MOUSEMOTION, *enemy);
            }
            break;
        case Kind::screenshot:
        case Kind::quit:
            break;  // scripts only: after their frame is drawn
    }
}

// The zeroed event leaves `which` at 0, which differs from SDL_TOUCH_MOUSEID, so poll() does not
// drop it as the echo of a touch.
void WindowInput::push_mouse(Uint32 type, engine::Vec2 canvas) {
    const SDL_Point at = window_.window_point(canvas);
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        // Relative to where the pointer is now, so a script aims the same whether or not the
        // cursor is captured.
        const SDL_Point from = window_.window_point(controls_.pointer());
        // Both forms are filled because poll() reads the relative one for a captured cursor and
        // the absolute one otherwise. From 300, 200 to 340, 180 the relative motion is 40, -20.
        event.motion.x = at.x;
        event.motion.y = at.y;
        event.motion.xrel = at.x - from.x;
        event.motion.yrel = at.y - from.y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = at.x;
        event.button.y = at.y;
    }
    SDL_PushEvent(&event);
}

// `repeat` stays 0 from the zeroed event, so poll() takes a scripted press as a fresh one and not
// as a held key.
void WindowInput::push_key(Uint32 type, const std::string& name) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    SDL_PushEvent(&event);
}

void WindowInput::push_touch(Uint32 type, engine::Vec2 canvas) {
    const SDL_FPoint pixels = window_.mapping().to_screen(canvas);
    const auto width = static_cast<float>(window_.output_width());
    const auto height = static_cast<float>(window_.output_height());
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = 1;
    // SDL gives finger positions as fractions of the window. Pixel 480 of a 1920 wide output
    // becomes 0.25, which poll() multiplies by the width to get 480 again. An output without a
    // size gives 0 instead of a division by zero.
    event.tfinger.x = width > 0.0f ? pixels.x / width : 0.0f;
    event.tfinger.y = height > 0.0f ? pixels.y / height : 0.0f;
    SDL_PushEvent(&event);
}

// Runs until SDL has nothing waiting, handing events on in the order they were queued. The
// outcome's flags are only ever raised, so two screenshot presses in one poll ask for one picture.
InputOutcome WindowInput::poll(bool cursor_captured) {
    InputOutcome outcome;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                outcome.quit = true;
                break;
            case SDL_MOUSEMOTION:
                // SDL can repeat a touch as mouse events. The finger cases below already handle
                // the touch, so taking the echo too would act on it twice.
                if (event.motion.which == SDL_TOUCH_MOUSEID) {
                    break;
                }
                if (cursor_captured) {
                    controls_.pointer_nudged(
                        window_.canvas_motion(event.motion.xrel, event.motion.yrel));
                } else {
                    controls_.pointer_moved(window_.canvas_point(
                        static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.which != SDL_TOUCH_MOUSEID &&
                    event.button.button == SDL_BUTTON_LEFT) {
                    // A captured cursor presses where the crosshair is.
                    const engine::Vec2 at =
                        cursor_captured ? controls_.pointer()
                                        : window_.canvas_point(static_cast<float>(event.button.x),
                                                               static_cast<float>(event.button.y));
                    if (event.type == SDL_MOUSEBUTTONDOWN) {
                        controls_.pointer_down(at);
                    } else {
                        controls_.pointer_up(at);
                    }
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The inverse of push_touch(): fractions become output pixels first, since the
                // mapping works in pixels.
                const engine::Vec2 at = window_.mapping().to_canvas(
                    event.tfinger.x * static_cast<float>(window_.output_width()),
                    event.tfinger.y * static_cast<float>(window_.output_height()));
                if (event.type == SDL_FINGERDOWN) {
                    controls_.pointer_down(at);
                } else if (event.type == SDL_FINGERMOTION) {
                    controls_.pointer_moved(at);
                } else {
                    controls_.pointer_up(at);
                }
                break;
            }
            case SDL_KEYDOWN:
                // A held key sends further downs with `repeat` set. Dropping them keeps a held
                // fullscreen key from switching back and forth.
                if (event.key.repeat == 0) {
                    switch (controls_.key_down(event.key.keysym.sym)) {
                        case WindowRequest::toggle_fullscreen:
                            outcome.toggle_fullscreen = true;
                            break;
                        case WindowRequest::screenshot:
                            outcome.screenshot = true;
                            break;
                        case WindowRequest::none:
                            break;
                    }
                }
                break;
            case SDL_KEYUP:
                controls_.key_up(event.key.keysym.sym);
                break;
            default:
                break;
        }
    }
    return outcome;
}

}  // namespace sortie::client
