#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "client/ad_overlay.hpp"
#include "client/pointer.hpp"
#include "client/ui_layout.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::client {

/// What a key asks of the window itself rather than of the game.
enum class WindowRequest { none, toggle_fullscreen, screenshot };

/// What each press means in the game: the pointer on buttons, on the stick or on the ground, the
/// keys, and each frame the walk and the aim handed to the kit's player controls. It decides
/// nothing the game's rules decide; a shot is a pull of the kit's trigger, a pause is a press of
/// the pause button.
class WindowControls {
  public:
    /// The on-screen stick, bottom left, above the health bar.
    static constexpr engine::Vec2 kStickCentre{170.0f, 540.0f};
    static constexpr float kStickRadius = 80.0f;

    WindowControls(engine::Engine& engine, AdOverlay& ads) : engine_(engine), ads_(ads) {}

    /// The UI the pointer meets; made afresh each frame after the engine stepped.
    void set_ui(std::vector<UiItem> items) { items_ = std::move(items); }
    [[nodiscard]] const std::vector<UiItem>& ui() const { return items_; }

    void pointer_moved(engine::Vec2 at);
    void pointer_down(engine::Vec2 at);
    void pointer_up(engine::Vec2 at);
    /// A captured mouse moved by `delta` canvas units; the pointer stays on the canvas.
    void pointer_nudged(engine::Vec2 delta);
    [[nodiscard]] WindowRequest key_down(SDL_Keycode key);
    void key_up(SDL_Keycode key);

    /// Once a frame before the engine steps: the walk and the aim of the player.
    void apply();

    /// Whether the window should hold the cursor now (a fight under way, not let go with Esc).
    [[nodiscard]] bool wants_capture() const;
    [[nodiscard]] engine::Vec2 pointer() const { return pointer_at_; }
    [[nodiscard]] PointerLooks looks() const { return pointer_.looks(); }
    /// How many buttons a press has run so far, for the click a player hears.
    [[nodiscard]] std::uint64_t presses() const { return presses_; }
    /// Where the stick's knob is pushed, each axis -1..1; zero while not held.
    [[nodiscard]] engine::Vec2 stick() const { return stick_; }

  private:
    void set_trigger(bool pulled);
    void set_direction_key(SDL_Keycode key, bool held);
    void aim_at_pointer(bool turn_now);
    [[nodiscard]] static engine::Vec2 stick_offset(engine::Vec2 at);

    engine::Engine& engine_;
    AdOverlay& ads_;
    std::vector<UiItem> items_;
    PointerInput pointer_;
    engine::Vec2 pointer_at_{engine::kReferenceCanvasSize.x / 2.0f, 0.0f};
    bool held_fire_pointer_ = false;
    bool held_trigger_button_ = false;
    bool stick_held_ = false;
    engine::Vec2 stick_;
    bool cursor_released_ = false;
    std::uint64_t presses_ = 0;
    bool up_ = false;
    bool down_ = false;
    bool left_ = false;
    bool right_ = false;
};

}  // namespace sortie::client
