#include "client/client.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "client/ad_overlay.hpp"
#include "client/audio_mixer.hpp"
#include "client/controls.hpp"
#include "client/draw.hpp"
#include "client/feedback.hpp"
#include "client/frame_pacer.hpp"
#include "client/input.hpp"
#include "client/screenshots.hpp"
#include "client/sdl_window.hpp"
#include "client/sound_cues.hpp"
#include "client/sprite_painter.hpp"
#include "client/text_cache.hpp"
#include "client/ui_layout.hpp"
#include "client/ui_painter.hpp"
#include "client/world_view.hpp"
#include "core/save_load.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/device/frame_loop.hpp"
#include "platform/device/link_opener.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/kits/touch_input.hpp"
#include "services/vibration.hpp"

namespace sortie::client {
namespace {

/// A frame longer than this (a breakpoint, a dragged window) counts as this long, so the game
/// never jumps.
constexpr double kLongestFrame = 0.1;
constexpr SDL_Color kBackground{18, 20, 26, 255};
constexpr SDL_Color kStickBase{255, 255, 255, 50};
constexpr SDL_Color kStickKnob{255, 255, 255, 120};
/// A vibration shakes the view this long (real seconds) and this far (canvas units).
constexpr double kShakeSeconds = 0.3;
constexpr float kShakeReach = 9.0f;
/// Drawn where the pointer is while the system's cursor is hidden.
constexpr SDL_Color kCrosshair{255, 250, 210, 230};
constexpr float kCrosshairReach = 12.0f;

WindowSettings settings_of(const ClientOptions& options) {
    return {options.width, options.height, options.offscreen, options.fullscreen};
}

}  // namespace

class Client::Impl {
  public:
    Impl(engine::Engine& engine, ClientOptions options)
        : engine_(engine),
          options_(std::move(options)),
          art_coming_(start_drawing(options_.art_dir, art_problem_)),
          window_(settings_of(options_)),
          texts_(options_.font_file.empty() ? default_font_file() : options_.font_file),
          ui_painter_(window_.renderer(), texts_),
          controls_(engine_, ads_),
          input_(engine_, window_, controls_),
          audio_(options_.sound && !options_.offscreen,
                 [this](const std::string& why) { engine_.logger().warning(why); }),
          pacer_(window_.display_rate()) {
        load_sprites();
        // A player's window hands links to the desktop; offscreen runs only note them.
        device::LinkOpener::current().set_launch_enabled(!options_.offscreen);
        if (!options_.first_scene.empty()) {
            engine_.load_scene(options_.first_scene);
        }
        last_tick_ = std::chrono::steady_clock::now();
    }

    bool frame() {
        ++frame_;
        push_script_events();
        window_.refresh_size();
        // A minimised window may report no size: the game keeps the last one.
        if (window_.output_width() > 0 && window_.output_height() > 0) {
            engine::EngineHost(engine_).set_screen_size(window_.output_width(),
                                                        window_.output_height());
        }
        const InputOutcome asked = input_.poll(captured_);
        quit_ = quit_ || asked.quit;
        if (asked.toggle_fullscreen) {
            window_.toggle_fullscreen();
        }
        apply_cursor();
        controls_.apply();
        if (options_.offscreen) {
            // What the ad SDK's thread was asked last frame arrives this frame, so every offscreen
            // run is the same.
            ads::Sdk::current().settle();
        }
        engine_.step(frame_seconds());
        feedback_.observe(engine_);
        render();
        if (asked.screenshot) {
            save_screenshot();
        }
        if (controls_.presses() != presses_heard_) {
            presses_heard_ = controls_.presses();
            audio_.play_effect("click", 0.6f);
        }
        audio_.feed(engine_);
        cues_.observe(engine_, audio_);
        take_scripted_screenshots();
        texts_.end_frame();
        const bool reached = options_.frames > 0 && frame_ >= options_.frames;
        return !quit_ && !engine_.application().quit_requested && !reached;
    }

    int run() {
        device::run_frame_loop([this] { return frame(); },
                               [this] {
                                   if (!options_.offscreen) {
                                       pacer_.wait_for_next_frame();
                                   }
                               },
                               [this] {
                                   if (!options_.screenshot.empty()) {
                                       write_png(options_.screenshot, capture());
                                   }
                               });
        return frame_;
    }

    void give(const ScriptEvent& event) { input_.give(event); }
    [[nodiscard]] Picture capture() const { return read_frame(window_.renderer()); }
    [[nodiscard]] int frames_run() const { return frame_; }
    [[nodiscard]] CursorState cursor() const { return {cursor_shown_, captured_}; }
    [[nodiscard]] std::vector<std::string> texts_shown() const { return texts_.shown(); }
    [[nodiscard]] int ground_redraws() const { return world_.ground_redraws(); }

  private:
    /// Without its pictures the world is drawn in plain shapes, and the log says why.
    void load_sprites() {
        if (!art_coming_) {
            engine_.logger().error("The world's pictures could not be loaded: " + art_problem_);
            return;
        }
        try {
            atlas_ = std::make_unique<SpriteAtlas>(window_.renderer(), std::move(*art_coming_));
            art_coming_.reset();
            painter_ = std::make_unique<SpritePainter>(*atlas_);
            world_.set_sprites(painter_.get());
            ui_painter_.set_sprites(atlas_.get());
            feedback_.set_sprites(atlas_.get());
            cues_ = SoundCues(&atlas_->table());
        } catch (const ArtError& error) {
            engine_.logger().error(std::string("The world's pictures could not be loaded: ") +
                                   error.what());
        }
    }

    /// The art starts being drawn before the window opens, on threads of its own.
    static std::unique_ptr<SheetDrawing> start_drawing(const std::filesystem::path& art_dir,
                                                       std::string& problem) {
        try {
            return std::make_unique<SheetDrawing>(art_dir.empty() ? default_art_dir() : art_dir);
        } catch (const ArtError& error) {
            problem = error.what();
            return nullptr;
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

    void push_script_events() {
        while (next_script_ < options_.script.size() &&
               options_.script[next_script_].frame <= frame_) {
            give(options_.script[next_script_++]);
        }
    }

    /// The touch kit's cursor flags, applied to the system's cursor. A locked cursor is captured
    /// (relative motion, so aiming never stops at the window's edge) only while the game runs and
    /// the player has not let go of it with Esc: a paused or frozen screen and an ad need a free
    /// pointer to press their buttons.
    void apply_cursor() {
        captured_ = controls_.wants_capture();
        cursor_shown_ = kits::TouchInput::pointer_visible() && !captured_;
        window_.set_cursor(captured_, cursor_shown_, controls_.pointer());
    }

    /// F12: the frame on screen as a numbered PNG in the data directory.
    void save_screenshot() {
        std::string why;
        if (const auto file = save_numbered_screenshot(
                engine_.application().data_path / "screenshots", capture(), why)) {
            engine_.logger().info("Screenshot saved: " + file->string());
        } else {
            engine_.logger().warning("No screenshot: " + why);
        }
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
        SDL_Renderer* renderer = window_.renderer();
        const CanvasMapping& mapping = window_.mapping();
        SDL_SetRenderDrawColor(renderer, kBackground.r, kBackground.g, kBackground.b,
                               kBackground.a);
        SDL_RenderClear(renderer);
        const engine::Vec2 shaken = shake();
        world_.paint(engine_, renderer, mapping, shaken);
        feedback_.paint_world(engine_, renderer, mapping, shaken);
        feedback_.paint_screen(engine_, renderer, texts_, mapping);
        const bool in_fight = WorldView::player(engine_) != nullptr;
        // The stick lies on the ground, under the HUD and every panel.
        if (in_fight) {
            paint_stick();
        }
        // The frame's step may have changed the UI; draw what it holds now.
        controls_.set_ui(collect_ui(engine_));
        ui_painter_.paint(controls_.ui(), mapping, controls_.looks());
        for (const UiItem& item : controls_.ui()) {
            // The map's markers belong to the map: nothing drawn over it (a cover, a panel) shows
            // them.
            const engine::Vec2 middle{item.rect.x + item.rect.width / 2.0f,
                                      item.rect.y + item.rect.height / 2.0f};
            if (item.image != nullptr && item.image->sprite.name == "minimap" &&
                hit_test(controls_.ui(), middle) == &item) {
                paint_minimap(engine_, renderer, mapping, item.rect, atlas_.get());
            }
        }
        if (!cursor_shown_ && in_fight) {
            paint_crosshair();
        }
        paint_saving_failure();
        ads_.paint(renderer, texts_, mapping, engine_.clock().real_now);
        SDL_RenderPresent(renderer);
    }

    /// A session that cannot save says so on every screen, before play and from the moment a
    /// write fails during it, so nobody plays on believing their progress is kept.
    void paint_saving_failure() {
        const std::string why = core::SaveLoad::SavingFailure();
        if (why.empty()) {
            return;
        }
        const CanvasMapping& mapping = window_.mapping();
        const engine::Rect strip{160.0f, 676.0f, 960.0f, 40.0f};
        fill_rect(window_.renderer(), mapping.to_screen(strip), {90, 12, 12, 235});
        texts_.draw(window_.renderer(), "Progress is not being saved: " + why,
                    static_cast<int>(std::lround(16.0f * mapping.scale)), {255, 255, 255, 255},
                    mapping.to_screen(strip));
    }

    void paint_stick() {
        const CanvasMapping& mapping = window_.mapping();
        const float scale = mapping.scale;
        constexpr engine::Vec2 centre = WindowControls::kStickCentre;
        constexpr float radius = WindowControls::kStickRadius;
        fill_circle(window_.renderer(), mapping.to_screen(centre), radius * scale, kStickBase);
        const engine::Vec2 stick = controls_.stick();
        const engine::Vec2 knob{centre.x + stick.x * radius * 0.6f,
                                centre.y + stick.y * radius * 0.6f};
        fill_circle(window_.renderer(), mapping.to_screen(knob), radius * 0.4f * scale, kStickKnob);
    }

    /// Where the pointer aims once the system's cursor is hidden.
    void paint_crosshair() {
        const CanvasMapping& mapping = window_.mapping();
        const SDL_FPoint at = mapping.to_screen(controls_.pointer());
        const float reach = kCrosshairReach * mapping.scale;
        SDL_Renderer* renderer = window_.renderer();
        draw_line(renderer, {at.x - reach, at.y}, {at.x + reach, at.y}, kCrosshair);
        draw_line(renderer, {at.x, at.y - reach}, {at.x, at.y + reach}, kCrosshair);
        draw_ring(renderer, at, reach * 0.6f, std::max(1.5f, mapping.scale * 1.5f), kCrosshair);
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
    std::string art_problem_;
    std::unique_ptr<SheetDrawing> art_coming_;
    SdlWindow window_;
    TextCache texts_;
    UiPainter ui_painter_;
    std::unique_ptr<SpriteAtlas> atlas_;
    std::unique_ptr<SpritePainter> painter_;
    WorldView world_;
    Feedback feedback_;
    AdOverlay ads_;
    WindowControls controls_;
    WindowInput input_;
    AudioMixer audio_;
    SoundCues cues_;
    FramePacer pacer_;

    int frame_ = 0;
    std::size_t next_script_ = 0;
    std::size_t next_shot_ = 0;
    bool quit_ = false;
    std::chrono::steady_clock::time_point last_tick_;
    bool captured_ = false;
    bool cursor_shown_ = true;
    std::size_t vibrations_seen_ = 0;
    std::uint64_t presses_heard_ = 0;
    double shake_until_ = 0.0;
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

std::vector<std::string> Client::texts_shown() const {
    return impl_->texts_shown();
}

int Client::ground_redraws() const {
    return impl_->ground_redraws();
}

}  // namespace sortie::client
