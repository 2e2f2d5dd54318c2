#include "platform/kits/shooter/player.hpp"

#include <algorithm>

#include "platform/engine/fields.hpp"

namespace sortie::kits {

void ShooterPlayer::ApplyDamage(float damage) {
    if (dead_ || !(damage > 0.0f)) {
        return;
    }
    hit_points -= damage;
    if (hit_points <= 0.0f) {
        report_death();
        dead_ = true;
    }
}

void ShooterPlayer::Heal(float amount) {
    if (dead_ || !(amount > 0.0f)) {
        return;
    }
    hit_points = std::min(hit_points + amount, max_hit_points);
}

void ShooterPlayer::StartSlowMotion(float seconds) {
    // First cut: the kit's full bullet time (time scale, sound pitch) comes with the rest of the
    // player.
    (void)seconds;
}

void ShooterPlayer::describe(engine::Fields& fields) {
    fields("hit_points", hit_points);
    fields("max_hit_points", max_hit_points);
    fields("health_slider", health_slider);
    fields("fade_overlay", fade_overlay);
}

void ShooterPlayer::on_update() {
    if (engine::Slider* slider = health_slider.get()) {
        slider->set_value(hit_points);
    }
    report_frame();
}

}  // namespace sortie::kits
