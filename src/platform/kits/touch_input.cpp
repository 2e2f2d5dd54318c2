/*
 * Keeps the pointer's visibility and its lock as two independent flags shared by the whole
 * program; the setters only store them.
 */
#include "platform/kits/touch_input.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::kits {
namespace {

bool pointer_shown = true;
bool locked = false;

// The reset repeats the initial values above, so change both together.
const bool registered = engine::Engine::register_class_wide_reset([] {
    pointer_shown = true;
    locked = false;
});

}  // namespace

void TouchInput::set_pointer_visible(bool visible) {
    pointer_shown = visible;
}
bool TouchInput::pointer_visible() {
    return pointer_shown;
}
void TouchInput::set_cursor_locked(bool value) {
    locked = value;
}
bool TouchInput::cursor_locked() {
    return locked;
}

}  // namespace sortie::kits
