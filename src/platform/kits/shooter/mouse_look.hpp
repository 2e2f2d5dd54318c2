#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::kits {

/// The shooter kit's mouse look: where the player faces on the ground plane, in degrees.
class MouseLook : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MouseLook";

    float horizontal_angle = 0.0f;

    void describe(engine::Fields& fields) override;
};

}  // namespace sortie::kits
