#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::kits {

/// The kit's camera: first person over the player's shoulder, or third person behind it.
class CameraControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CameraControl";

    bool thirdPersonActive = false;

    void SetThirdPerson(bool third_person) { thirdPersonActive = third_person; }
    void ToggleCameraMode() { thirdPersonActive = !thirdPersonActive; }

    void describe(engine::Fields& fields) override;
};

}  // namespace sortie::kits
