/*
 * Adds up game time each frame and destroys the whole object, not just this component, once the
 * sum reaches destroyTime; zero or less means the first update.
 */
#include "combat/destroy_after.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::combat {

void destroyAfter::describe(engine::Fields& fields) {
    fields("destroyTime", destroyTime);
}

void destroyAfter::on_update() {
    timer += engine::Time::delta();
    if (destroyTime <= timer) {
        object().engine().destroy(object());
    }
}

}  // namespace sortie::combat
