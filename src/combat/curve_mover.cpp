/*
 * Moves an object relative to the position start_up records, at a pace read from a curve, so
 * start_up has to run before the first step.
 */
#include "combat/curve_mover.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/transform.hpp"

namespace sortie::combat {

void CurveMover::describe(engine::Fields& fields) {
    fields("curve", curve);
    fields("speed", speed);
    fields("QuickSlideOnEnable", QuickSlideOnEnable);
    fields("quickSlideDistance", quickSlideDistance);
}

void CurveMover::start_up() {
    // Recorded before the jump; the other way round, the displaced position would become the
    // target.
    targetToReach = transform().position();
    if (QuickSlideOnEnable) {
        transform().translate_local(quickSlideDistance);
    }
}

void CurveMover::step(bool toward) {
    const float pace = curve.evaluate(incrementStep);
    engine::Transform& placement = transform();
    const engine::Vec3 now = placement.position();
    // The pace applies to the current gap, not the first one: at a steady 0.5 a gap of 200 becomes
    // 100, then 50. Moving away, a pace of 2 doubles the offset.
    placement.set_position(toward ? now + (targetToReach - now) * pace
                                  : targetToReach + (now - targetToReach) * pace);
    incrementStep += speed * engine::Time::delta();
    if (incrementStep >= 1.0f) {
        // Removes this component only; the object stays where the last step put it.
        object().engine().destroy(*this);
    }
}

}  // namespace sortie::combat
