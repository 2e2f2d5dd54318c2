#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::kits {

/// The shooter kit's mouse look: where the player faces on the ground plane, in degrees clockwise
/// from +z. The object it sits on is turned to match each frame.
class MouseLook : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MouseLook";

    float horizontal_angle = 0.0f;
    /// Degrees per unit of look input.
    float sensitivity = 1.0f;

    /// Turns by `delta` units of look input (a drag or a mouse move).
    void Look(float delta);

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;
};

}  // namespace sortie::kits
