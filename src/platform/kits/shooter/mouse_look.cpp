/*
 * Adds scaled look input to an angle in degrees and, on each update, writes that angle to the
 * object as a pure turn about the vertical axis, replacing its rotation.
 */
#include "platform/kits/shooter/mouse_look.hpp"

#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/transform.hpp"

namespace sortie::kits {

void MouseLook::Look(float delta) {
    const float turned = horizontal_angle + delta * sensitivity;
    if (!std::isfinite(turned)) {
        return;
    }
    // fmod keeps the sign, hence the correction below: 350 + 20 becomes 10, and 10 - 40 gives -30,
    // then 330.
    horizontal_angle = std::fmod(turned, 360.0f);
    if (horizontal_angle < 0.0f) {
        horizontal_angle += 360.0f;
    }
}

void MouseLook::describe(engine::Fields& fields) {
    fields("horizontal_angle", horizontal_angle);
    fields("sensitivity", sensitivity);
    fields.handler("Look", [this](float delta) { Look(delta); });
}

void MouseLook::on_update() {
    if (std::isfinite(horizontal_angle)) {
        transform().set_rotation(engine::Quat::from_euler({0.0f, horizontal_angle, 0.0f}));
    }
}

}  // namespace sortie::kits
