/*
 * Exposes the camera mode as a field, and its two switches as named handlers that call back into
 * this component.
 */
#include "platform/kits/shooter/camera_control.hpp"

#include "platform/engine/fields.hpp"

namespace sortie::kits {

void CameraControl::describe(engine::Fields& fields) {
    fields("thirdPersonActive", thirdPersonActive);
    fields.handler("ToggleCameraMode", [this] { ToggleCameraMode(); });
    fields.handler("SetThirdPerson", [this](bool third_person) { SetThirdPerson(third_person); });
}

}  // namespace sortie::kits
