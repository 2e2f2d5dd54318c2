/*
 * Runs the player's health, death, walking, opening fade and bullet time. Damage and healing
 * change hit_points at once, and the next update shows the result on the slider and label before
 * it handles movement. Death is final here: once dead_ is set, damage, healing and walking are
 * refused. The fade and the bullet time are sequences that run across frames on real time. Bullet
 * time changes the global time scale, so its end must be reached both when the sequence finishes
 * and when the object is disabled.
 */
#include "platform/kits/shooter/player.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::kits {

void ShooterPlayer::ApplyDamage(float damage, std::optional<engine::Vec3> from) {
    if (dead_ || !(damage > 0.0f)) {
        return;
    }
    last_hurt_time_ = engine::Time::now();
    // A hit without a position keeps the direction source of the previous one.
    if (from) {
        last_hurt_from_ = from;
    }
    hit_points -= damage;
    if (hit_points <= 0.0f) {
        // The hook runs before dead_ is set, with hit_points already at 0 or less. They are not
        // raised to 0, so 10 points minus 30 damage leaves -20.
        report_death();
        dead_ = true;
        move_input = {};
        // A dead soldier stops shooting.
        if (auto* weapons = object().get_component<WeaponList>()) {
            weapons->trigger_held = false;
        }
    }
}

void ShooterPlayer::Heal(float amount) {
    if (dead_ || !(amount > 0.0f)) {
        return;
    }
    hit_points = std::min(hit_points + amount, max_hit_points);
}

void ShooterPlayer::StartSlowMotion(float seconds) {
    // A request during bullet time is dropped; it neither extends nor restarts the running one.
    if (slow_motion_active_ || !(seconds > 0.0f)) {
        return;
    }
    start_sequence([this, seconds] { return slow_motion(seconds); });
}

void ShooterPlayer::Restart() {
    report_restart();
    engine::SceneLoader::load(engine::SceneLoader::active_scene());
}

void ShooterPlayer::describe(engine::Fields& fields) {
    fields("hit_points", hit_points);
    fields("max_hit_points", max_hit_points);
    fields("health_slider", health_slider);
    fields("health_label", health_label);
    fields("fade_overlay", fade_overlay);
    fields("fade_seconds", fade_seconds);
    fields("slow_motion_scale", slow_motion_scale);
    fields("walk_speed", walk_speed);
    fields.handler("Restart", [this] { Restart(); });
    fields.handler("StartSlowMotion", [this](float seconds) { StartSlowMotion(seconds); });
}

void ShooterPlayer::on_start() {
    if (fade_overlay) {
        start_sequence([this] { return fade_in(); });
    }
}

void ShooterPlayer::on_update() {
    if (engine::Slider* slider = health_slider.get()) {
        slider->set_value(hit_points);
    }
    if (engine::Text* label = health_label.get()) {
        // Rounds up, so a player with 0.3 points left reads 1, not 0. Negative and non-finite
        // values show as 0, which also keeps the conversion to long in range for them.
        const auto whole = [](float value) {
            return std::to_string(
                static_cast<long>(std::ceil(std::isfinite(value) ? std::max(value, 0.0f) : 0.0f)));
        };
        std::string text = "Health " + whole(hit_points) + " / " + whole(max_hit_points);
        if (label->text != text) {
            label->text = std::move(text);
        }
    }
    // Runs for a dead player too, since the check for death comes after it.
    report_frame();
    if (dead_) {
        return;
    }
    const float x = std::clamp(move_input.x, -1.0f, 1.0f);
    const float y = std::clamp(move_input.y, -1.0f, 1.0f);
    // Clamping does not remove a NaN, so it is caught here before it can reach the transform.
    if ((x != 0.0f || y != 0.0f) && std::isfinite(x) && std::isfinite(y)) {
        const float step = walk_speed * engine::Time::delta();
        transform().translate_local(engine::Vec3{x * step, 0.0f, y * step});
    }
}

engine::Sequence ShooterPlayer::fade_in() {
    // Real time: the level starts fast-forwarded, and the fade should not flash by.
    const double start = engine::Time::real_now();
    const double length = std::max(0.0f, fade_seconds);
    if (engine::Image* image = fade_overlay.get()) {
        image->object().set_active(true);
        image->color.a = 1.0f;
    }
    while (true) {
        const double elapsed = engine::Time::real_now() - start;
        // Fetched anew after each wait, because the image may be gone by then; the fade then
        // simply ends.
        engine::Image* image = fade_overlay.get();
        if (image == nullptr) {
            co_return;
        }
        // Tested before the division, so a length of 0 ends the fade at once. With a length of 2,
        // the alpha at 0.5 seconds is 0.75.
        if (elapsed >= length) {
            image->color.a = 0.0f;
            image->object().set_active(false);
            co_return;
        }
        image->color.a = static_cast<float>(1.0 - elapsed / length);
        co_await engine::wait::next_frame();
    }
}

engine::Sequence ShooterPlayer::slow_motion(float seconds) {
    interrupted_scale_ = engine::Time::scale();
    // Relative to the scale in force: at a running scale of 2 and a factor of 0.3, time runs at
    // 0.6 and later returns to 2.
    slowed_scale_ = interrupted_scale_ * std::clamp(slow_motion_scale, 0.0f, 1.0f);
    slow_motion_active_ = true;
    engine::Time::set_scale(slowed_scale_);
    // Waits in real time, so the slowed clock does not stretch the effect.
    co_await engine::wait::real_seconds(seconds);
    end_slow_motion();
}

void ShooterPlayer::end_slow_motion() {
    // Makes a second call harmless, as when the object is disabled after the sequence has already
    // finished.
    if (!slow_motion_active_) {
        return;
    }
    slow_motion_active_ = false;
    // Restores only a scale that is still its own. If something else changed it meanwhile, say to
    // 0 for a pause, that newer value stays.
    if (engine::Time::scale() == slowed_scale_) {
        engine::Time::set_scale(interrupted_scale_);
    }
}

void ShooterPlayer::on_disable() {
    // The sequence dies with the disabled object; bullet time must not outlive it.
    end_slow_motion();
}

}  // namespace sortie::kits
