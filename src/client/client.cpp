#include "client/client.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/ad_overlay.hpp"
#include "client/audio_mixer.hpp"
#include "client/canvas_mapping.hpp"
#include "client/draw.hpp"
#include "client/pointer.hpp"
#include "client/sdl.hpp"
#include "client/sound_cues.hpp"
#include "client/sprite_painter.hpp"
#include "client/text_cache.hpp"
#include "client/ui_layout.hpp"
#include "client/ui_painter.hpp"
#include "client/world_view.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"
#include "platform/kits/touch_input.hpp"
#include "services/vibration.hpp"

namespace sortie::client {
namespace {

/// A frame longer than this (a breakpoint, a dragged window) counts as this long, so the game
/// never jumps.
constexpr double kLongestFrame = 0.1;
constexpr SDL_Color kBackground{18, 20, 26, 255};
/// The on-screen stick, bottom left, above the health bar.
constexpr engine::Vec2 kStickCentre{170.0f, 540.0f};
constexpr float kStickRadius = 80.0f;
constexpr SDL_Color kStickBase{255, 255, 255, 50};
constexpr SDL_Color kStickKnob{255, 255, 255, 120};
/// A vibration shakes the view this long (real seconds) and this far (canvas units).
constexpr double kShakeSeconds = 0.3;
constexpr float kShakeReach = 9.0f;
/// Drawn where the pointer is while the system's cursor is hidden.
constexpr SDL_Color kCrosshair{255, 250, 210, 230};
constexpr float kCrosshairReach = 12.0f;

/// Press lists that start something while held (the fire button) run on the way down, so holding
/// them does what it says; the others wait for the release, as buttons do.
bool holds_while_down(const engine::Button& button) {
    return std::any_of(
        button.on_press.begin(), button.on_press.end(),
        [](const engine::PressEntry& entry) { return entry.method == "PullTrigger"; });
}

/// SDL's subsystems for as long as a window is open.
class SdlSession {
  public:
    explicit SdlSession(bool offscreen) {
        if (offscreen) {
            // The dummy driver keeps every pixel in memory and loads no GL stack, so a run needs
            // neither a display nor a graphics library's start-up.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (!offscreen) {
                throw WindowUnavailable("cannot open a window: " + sdl_error());
            }
            throw std::runtime_error("cannot start SDL's offscreen video: " + sdl_error());
        }
        if (TTF_Init() != 0) {
            SDL_Quit();
            throw std::runtime_error("cannot start SDL_ttf: " + sdl_error());
        }
    }
    ~SdlSession() {
        TTF_Quit();
        SDL_Quit();
    }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

}  // namespace

class Client::Impl {
  public:
    Impl(engine::Engine& engine, ClientOptions options)
        : engine_(engine),
          options_(std::move(options)),
          sdl_(options_.offscreen),
          window_(open_window()),
          renderer_(open_renderer()),
          texts_(options_.font_file.empty() ? default_font_file() : options_.font_file),
          ui_painter_(renderer_.get(), texts_),
          audio_(options_.sound && !options_.offscreen,
                 [this](const std::string& why) { engine_.logger().warning(why); }) {
        load_sprites();
        if (!options_.first_scene.empty()) {
            engine_.load_scene(options_.first_scene);
        }
        last_tick_ = std::chrono::steady_clock::now();
    }

    ~Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool frame() {
        ++frame_;
        push_script_events();
        refresh_output_size();
        handle_events();
        apply_cursor();
        apply_controls();
        if (options_.offscreen) {
            // What the ad SDK's thread was asked last frame arrives this frame, so every offscreen
            // run is the same.
            ads::Sdk::current().settle();
        }
        engine_.step(frame_seconds());
        render();
        play_sound();
        take_scripted_screenshots();
        texts_.end_frame();
        const bool reached = options_.frames > 0 && frame_ >= options_.frames;
        return !quit_ && !engine_.application().quit_requested && !reached;
    }

    int run() {
        while (frame()) {
        }
        if (!options_.screenshot.empty()) {
            write_png(options_.screenshot, capture());
        }
        return frame_;
    }

    [[nodiscard]] Picture capture() const {
        Picture picture;
        picture.width = output_width_;
        picture.height = output_height_;
        picture.rgba.resize(static_cast<std::size_t>(output_width_) * output_height_ * 4);
        if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ABGR8888,
                                 picture.rgba.data(), output_width_ * 4) != 0) {
            throw std::runtime_error("cannot read the window's pixels: " + sdl_error());
        }
        return picture;
    }

    [[nodiscard]] int frames_run() const { return frame_; }
    [[nodiscard]] CursorState cursor() const { return {cursor_shown_, captured_}; }

  private:
    WindowPtr open_window() const {
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        WindowPtr window(SDL_CreateWindow("Sortie", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(options_.width, 1), std::max(options_.height, 1),
                                          flags));
        if (!window) {
            if (!options_.offscreen) {
                throw WindowUnavailable("cannot open the window: " + sdl_error());
            }
            throw std::runtime_error("cannot open the window: " + sdl_error());
        }
        return window;
    }

    RendererPtr open_renderer() const {
        // The offscreen runs use the software renderer, so their pixels are the same everywhere.
        const Uint32 flags = options_.offscreen ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_PRESENTVSYNC;
        RendererPtr renderer(SDL_CreateRenderer(window_.get(), -1, flags));
        if (!renderer && !options_.offscreen) {
            renderer.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        }
        if (!renderer) {
            throw std::runtime_error("cannot draw in the window: " + sdl_error());
        }
        return renderer;
    }

    /// Without its pictures the world is drawn in plain shapes, and the log says why.
    void load_sprites() {
        try {
            atlas_ = std::make_unique<SpriteAtlas>(
                renderer_.get(), options_.art_dir.empty() ? default_art_dir() : options_.art_dir);
            painter_ = std::make_unique<SpritePainter>(*atlas_);
            world_.set_sprites(painter_.get());
            ui_painter_.set_sprites(atlas_.get());
            cues_ = SoundCues(&atlas_->table());
        } catch (const ArtError& error) {
            engine_.logger().error(std::string("The world's pictures could not be loaded: ") +
                                   error.what());
        }
    }

    double frame_seconds() {
        if (options_.offscreen) {
            return 1.0 / 60.0;
        }
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - last_tick_).count();
        last_tick_ = now;
        return std::clamp(seconds, 0.0, kLongestFrame);
    }

    void refresh_output_size() {
        SDL_GetRendererOutputSize(renderer_.get(), &output_width_, &output_height_);
        int window_width = 0;
        int window_height = 0;
        SDL_GetWindowSize(window_.get(), &window_width, &window_height);
        pixels_per_point_x_ =
            window_width > 0 ? static_cast<float>(output_width_) / window_width : 1.0f;
        pixels_per_point_y_ =
            window_height > 0 ? static_cast<float>(output_height_) / window_height : 1.0f;
        mapping_ = CanvasMapping::fit(output_width_, output_height_);
        engine_.screen().width = output_width_;
        engine_.screen().height = output_height_;
    }

    /// Window points (what mouse events carry) to reference-canvas units.
    [[nodiscard]] engine::Vec2 canvas_point(float x, float y) const {
        return mapping_.to_canvas(x * pixels_per_point_x_, y * pixels_per_point_y_);
    }
    [[nodiscard]] SDL_Point window_point(engine::Vec2 canvas) const {
        const SDL_FPoint pixels = mapping_.to_screen(canvas);
        return {static_cast<int>(std::lround(pixels.x / pixels_per_point_x_)),
                static_cast<int>(std::lround(pixels.y / pixels_per_point_y_))};
    }

    /// Scripted input enters SDL's own queue, so it takes exactly the road a person's does.
    void push_script_events() {
        while (next_script_ < options_.script.size() &&
               options_.script[next_script_].frame <= frame_) {
            give(options_.script[next_script_++]);
        }
    }

  public:
    void give(const ScriptEvent& event) {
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
            case Kind::screenshot:
            case Kind::quit:
                break;  // scripts only: after their frame is drawn
        }
    }

  private:
    void push_mouse(Uint32 type, engine::Vec2 canvas) {
        const SDL_Point at = window_point(canvas);
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            // Relative to where the pointer is now, so a script aims the same whether or not the
            // cursor is captured.
            const SDL_Point from = window_point(pointer_at_);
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

    void push_key(Uint32 type, const std::string& name) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
        event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
        SDL_PushEvent(&event);
    }

    void push_touch(Uint32 type, engine::Vec2 canvas) {
        const SDL_FPoint pixels = mapping_.to_screen(canvas);
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = 1;
        event.tfinger.x = output_width_ > 0 ? pixels.x / static_cast<float>(output_width_) : 0.0f;
        event.tfinger.y = output_height_ > 0 ? pixels.y / static_cast<float>(output_height_) : 0.0f;
        SDL_PushEvent(&event);
    }

    void handle_events() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            switch (event.type) {
                case SDL_QUIT:
                    quit_ = true;
                    break;
                case SDL_MOUSEMOTION:
                    if (event.motion.which != SDL_TOUCH_MOUSEID) {
                        pointer_moved(captured_
                                          ? nudged_pointer(event.motion.xrel, event.motion.yrel)
                                          : canvas_point(static_cast<float>(event.motion.x),
                                                         static_cast<float>(event.motion.y)));
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    if (event.button.which != SDL_TOUCH_MOUSEID &&
                        event.button.button == SDL_BUTTON_LEFT) {
                        // A captured cursor presses where the crosshair is.
                        const engine::Vec2 at =
                            captured_ ? pointer_at_
                                      : canvas_point(static_cast<float>(event.button.x),
                                                     static_cast<float>(event.button.y));
                        if (event.type == SDL_MOUSEBUTTONDOWN) {
                            cursor_released_ = false;  // a click takes the cursor back in
                            pointer_down(at);
                        } else {
                            pointer_up(at);
                        }
                    }
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    const engine::Vec2 at =
                        mapping_.to_canvas(event.tfinger.x * static_cast<float>(output_width_),
                                           event.tfinger.y * static_cast<float>(output_height_));
                    if (event.type == SDL_FINGERDOWN) {
                        pointer_down(at);
                    } else if (event.type == SDL_FINGERMOTION) {
                        pointer_moved(at);
                    } else {
                        pointer_up(at);
                    }
                    break;
                }
                case SDL_KEYDOWN:
                    if (event.key.repeat == 0) {
                        key_down(event.key.keysym.sym);
                    }
                    break;
                case SDL_KEYUP:
                    key_up(event.key.keysym.sym);
                    break;
                default:
                    break;
            }
        }
    }

    void pointer_moved(engine::Vec2 at) {
        pointer_at_ = at;
        pointer_.move(at, items_);
        if (stick_held_) {
            stick_ = stick_offset(at);
        }
    }

    void pointer_down(engine::Vec2 at) {
        pointer_at_ = at;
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

    void pointer_up(engine::Vec2 at) {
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
            audio_.play_effect("click", 0.6f);
            items_ = collect_ui(engine_);
        }
    }

    [[nodiscard]] static engine::Vec2 stick_offset(engine::Vec2 at) {
        engine::Vec2 offset{(at.x - kStickCentre.x) / kStickRadius,
                            (at.y - kStickCentre.y) / kStickRadius};
        const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        if (length > 1.0f) {
            offset = {offset.x / length, offset.y / length};
        }
        return offset;
    }

    /// The kit's trigger on the player's current weapon list.
    void set_trigger(bool pulled) {
        kits::ShooterPlayer* player = WorldView::player(engine_);
        if (player == nullptr) {
            return;
        }
        auto* weapons = player->object().get_component<kits::WeaponList>();
        if (weapons == nullptr) {
            return;
        }
        if (pulled && !player->dead()) {
            // The shot goes where the pointer is now, not where it was last frame: a click on an
            // enemy hits that enemy.
            aim_at_pointer(*player, true);
            weapons->PullTrigger();
        } else if (!pulled) {
            weapons->ReleaseTrigger();
        }
    }

    void key_down(SDL_Keycode key) {
        if (key != SDLK_F11 && key != SDLK_F12 && ads_.covering()) {
            return;  // the ad on screen has the player's attention
        }
        switch (key) {
            case SDLK_F11:
                toggle_fullscreen();
                break;
            case SDLK_F12:
                save_screenshot();
                break;
            case SDLK_ESCAPE:
                // Esc always lets go of a captured cursor; a click in the window takes it back.
                cursor_released_ = true;
                // Pause from play; from the pause panel the same key resumes.
                if (!press_button_calling(engine_, "PauseGame")) {
                    press_button_calling(engine_, "ResumeGame");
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
    }

    void key_up(SDL_Keycode key) {
        if (key == SDLK_SPACE) {
            set_trigger(false);
        }
        set_direction_key(key, false);
    }

    void set_direction_key(SDL_Keycode key, bool held) {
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

    /// F12: the frame on screen as a numbered PNG in the data directory.
    void save_screenshot() {
        const std::filesystem::path folder = engine_.application().data_path / "screenshots";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (int number = 1; number < 10000; ++number) {
            const std::filesystem::path file =
                folder / ("sortie-" + std::to_string(number) + ".png");
            if (!std::filesystem::exists(file, error)) {
                try {
                    write_png(file, capture());
                    engine_.logger().info("Screenshot saved: " + file.string());
                } catch (const std::exception& failure) {
                    engine_.logger().warning(std::string("No screenshot: ") + failure.what());
                }
                return;
            }
        }
    }

    /// The pointer moved by a captured mouse's motion (window points), kept on the canvas.
    [[nodiscard]] engine::Vec2 nudged_pointer(int dx, int dy) const {
        const float scale = mapping_.scale > 0.0f ? mapping_.scale : 1.0f;
        return {std::clamp(pointer_at_.x + static_cast<float>(dx) * pixels_per_point_x_ / scale,
                           0.0f, engine::kReferenceCanvasSize.x),
                std::clamp(pointer_at_.y + static_cast<float>(dy) * pixels_per_point_y_ / scale,
                           0.0f, engine::kReferenceCanvasSize.y)};
    }

    /// The touch kit's cursor flags, applied to the system's cursor. A locked cursor is captured
    /// (relative motion, so aiming never stops at the window's edge) only while the game runs and
    /// the player has not let go of it with Esc: a paused or frozen screen and an ad need a free
    /// pointer to press their buttons.
    void apply_cursor() {
        const bool capture = kits::TouchInput::cursor_locked() && !cursor_released_ &&
                             !ads_.covering() && engine_.clock().scale > 0.0f;
        if (capture != captured_) {
            captured_ = capture;
            // Without a real mouse (the offscreen driver) the request fails; the pointer is then
            // steered by motion alone, the same way.
            SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
            if (!capture && !options_.offscreen) {
                // The system's cursor comes back where the crosshair was.
                const SDL_Point at = window_point(pointer_at_);
                SDL_WarpMouseInWindow(window_.get(), at.x, at.y);
            }
        }
        const bool shown = kits::TouchInput::pointer_visible() && !captured_;
        if (shown != cursor_shown_) {
            cursor_shown_ = shown;
            SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        }
    }

    /// Where the pointer aims once the system's cursor is hidden.
    void paint_crosshair() {
        const SDL_FPoint at = mapping_.to_screen(pointer_at_);
        const float reach = kCrosshairReach * mapping_.scale;
        draw_line(renderer_.get(), {at.x - reach, at.y}, {at.x + reach, at.y}, kCrosshair);
        draw_line(renderer_.get(), {at.x, at.y - reach}, {at.x, at.y + reach}, kCrosshair);
        draw_ring(renderer_.get(), at, reach * 0.6f, std::max(1.5f, mapping_.scale * 1.5f),
                  kCrosshair);
    }

    void toggle_fullscreen() {
        const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    /// The player faces the pointer, unless the stick has the pointer. The kit turns the body to
    /// the look angle in its own step; `turn_now` turns it at once, for a shot fired before then.
    void aim_at_pointer(kits::ShooterPlayer& player, bool turn_now = false) const {
        auto* look = player.object().get_component<kits::MouseLook>();
        if (look == nullptr || stick_held_) {
            return;
        }
        const engine::Vec3 at = player.transform().position();
        const engine::Vec3 target = WorldView::to_world(pointer_at_, at);
        const float dx = target.x - at.x;
        const float dz = target.z - at.z;
        if (dx * dx + dz * dz > 0.25f) {
            look->horizontal_angle = std::atan2(dx, dz) * 180.0f / std::numbers::pi_v<float>;
            if (turn_now) {
                player.transform().set_rotation(
                    engine::Quat::from_euler({0.0f, look->horizontal_angle, 0.0f}));
            }
        }
    }

    /// The keys or the stick walk the player across the screen (up is north); the pointer aims.
    void apply_controls() {
        kits::ShooterPlayer* player = WorldView::player(engine_);
        if (player == nullptr) {
            return;
        }
        engine::Vec2 walk{static_cast<float>(right_) - static_cast<float>(left_),
                          static_cast<float>(up_) - static_cast<float>(down_)};
        if (stick_held_) {
            walk = {stick_.x, -stick_.y};
        }
        const float length = std::sqrt(walk.x * walk.x + walk.y * walk.y);
        if (length > 1.0f) {
            walk = {walk.x / length, walk.y / length};
        }
        aim_at_pointer(*player);
        auto* look = player->object().get_component<kits::MouseLook>();
        // The kit walks on the player's own axes; turn the screen direction into them.
        const float yaw =
            (look != nullptr ? look->horizontal_angle : 0.0f) * std::numbers::pi_v<float> / 180.0f;
        const float forward_x = std::sin(yaw);
        const float forward_z = std::cos(yaw);
        player->move_input = {walk.x * forward_z - walk.y * forward_x,
                              walk.x * forward_x + walk.y * forward_z};
    }

    /// A new vibration starts a short shake of the view.
    [[nodiscard]] engine::Vec2 shake() {
        const std::size_t vibrations = services::Vibration::vibrations().size();
        const double now = engine_.clock().real_now;
        if (vibrations > vibrations_seen_) {
            shake_until_ = now + kShakeSeconds;
        }
        vibrations_seen_ = vibrations;
        if (now >= shake_until_) {
            return {};
        }
        const auto left = static_cast<float>((shake_until_ - now) / kShakeSeconds);
        const auto phase = static_cast<float>(now * 90.0);
        return {kShakeReach * left * std::sin(phase), kShakeReach * left * std::cos(phase * 1.3f)};
    }

    void render() {
        SDL_Renderer* renderer = renderer_.get();
        SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b,
                               kBackground.a);
        SDL_RenderClear(renderer);
        const engine::Vec2 shaken = shake();
        world_.paint(engine_, renderer, mapping_, shaken);
        // The stick lies on the ground, under the HUD and every panel.
        if (WorldView::player(engine_) != nullptr) {
            paint_stick();
        }
        // The frame's step may have changed the UI; draw what it holds now.
        items_ = collect_ui(engine_);
        ui_painter_.paint(items_, mapping_, pointer_.looks());
        for (const UiItem& item : items_) {
            if (item.image != nullptr && item.image->sprite.name == "minimap") {
                paint_minimap(engine_, renderer, mapping_, item.rect, atlas_.get());
            }
        }
        if (!cursor_shown_ && WorldView::player(engine_) != nullptr) {
            paint_crosshair();
        }
        ads_.paint(renderer, texts_, mapping_, engine_.clock().real_now);
        SDL_RenderPresent(renderer);
    }

    void paint_stick() {
        const float scale = mapping_.scale;
        fill_circle(renderer_.get(), mapping_.to_screen(kStickCentre), kStickRadius * scale,
                    kStickBase);
        const engine::Vec2 knob{kStickCentre.x + stick_.x * kStickRadius * 0.6f,
                                kStickCentre.y + stick_.y * kStickRadius * 0.6f};
        fill_circle(renderer_.get(), mapping_.to_screen(knob), kStickRadius * 0.4f * scale,
                    kStickKnob);
    }

    void play_sound() {
        audio_.feed(engine_);
        cues_.observe(engine_, audio_);
    }

    void take_scripted_screenshots() {
        while (next_shot_ < options_.script.size() && options_.script[next_shot_].frame <= frame_) {
            const ScriptEvent& event = options_.script[next_shot_++];
            if (event.kind == ScriptEvent::Kind::screenshot) {
                write_png(event.file, capture());
            } else if (event.kind == ScriptEvent::Kind::quit) {
                quit_ = true;
            }
        }
    }

    engine::Engine& engine_;
    ClientOptions options_;
    SdlSession sdl_;
    WindowPtr window_;
    RendererPtr renderer_;
    TextCache texts_;
    UiPainter ui_painter_;
    std::unique_ptr<SpriteAtlas> atlas_;
    std::unique_ptr<SpritePainter> painter_;
    WorldView world_;
    AdOverlay ads_;
    AudioMixer audio_;
    SoundCues cues_;

    int frame_ = 0;
    std::size_t next_script_ = 0;
    std::size_t next_shot_ = 0;
    bool quit_ = false;
    std::chrono::steady_clock::time_point last_tick_;

    int output_width_ = 0;
    int output_height_ = 0;
    float pixels_per_point_x_ = 1.0f;
    float pixels_per_point_y_ = 1.0f;
    CanvasMapping mapping_;
    std::vector<UiItem> items_;
    PointerInput pointer_;
    engine::Vec2 pointer_at_{engine::kReferenceCanvasSize.x / 2.0f, 0.0f};
    bool held_fire_pointer_ = false;
    bool held_trigger_button_ = false;
    bool stick_held_ = false;
    engine::Vec2 stick_;
    bool captured_ = false;
    bool cursor_shown_ = true;
    bool cursor_released_ = false;
    std::size_t vibrations_seen_ = 0;
    double shake_until_ = 0.0;
    bool up_ = false;
    bool down_ = false;
    bool left_ = false;
    bool right_ = false;
};

Client::Client(engine::Engine& engine, ClientOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options))) {}

Client::~Client() = default;

void Client::give(const ScriptEvent& event) {
    impl_->give(event);
}

bool Client::frame() {
    return impl_->frame();
}

int Client::run() {
    return impl_->run();
}

Picture Client::capture() const {
    return impl_->capture();
}

int Client::frames_run() const {
    return impl_->frames_run();
}

CursorState Client::cursor() const {
    return impl_->cursor();
}

}  // namespace sortie::client
