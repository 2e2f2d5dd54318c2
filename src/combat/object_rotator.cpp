/*
 * Turns an object by rebuilding its local angles every frame from those on_start saved, with the
 * chosen axis replaced by a running angle.
 */
#include "combat/object_rotator.hpp"

#include <cmath>

#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/transform.hpp"

namespace sortie::combat {

void ObjectRotator::describe(engine::Fields& fields) {
    fields("RotateAxis", RotateAxis);
    fields("RotarSpeed", RotarSpeed);
}

void ObjectRotator::on_start() {
    OriginalRotate = transform().local_euler_angles();
}

void ObjectRotator::on_update() {
    // The remainder stays within one turn and keeps its sign: 350 plus 20 gives 10, and -350 minus
    // 20 gives -10.
    rotateDegree = std::fmod(rotateDegree + RotarSpeed * engine::Time::delta(), 360.0f);
    // The chosen axis counts from 0, not from its saved angle; the other two keep theirs.
    engine::Vec3 angles = OriginalRotate;
    switch (RotateAxis) {
        case Axis::Z:
            angles.z = rotateDegree;
            break;
        case Axis::Y:
            angles.y = rotateDegree;
            break;
        default:
            angles.x = rotateDegree;
            break;
    }
    transform().set_local_euler_angles(angles);
}

}  // namespace sortie::combat
