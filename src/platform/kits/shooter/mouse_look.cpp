#include "platform/kits/shooter/mouse_look.hpp"

#include "platform/engine/fields.hpp"

namespace sortie::kits {

void MouseLook::describe(engine::Fields& fields) {
    fields("horizontal_angle", horizontal_angle);
}

}  // namespace sortie::kits
