#pragma once

#include <functional>

namespace sortie::engine {

/// Adds a reset for class-wide values (the game's and the platform stand-ins'); Engine::reset()
/// runs every one, so no test leaks into the next. Returns true, so a static can hold the
/// registration.
bool register_class_wide_reset(std::function<void()> reset);

/// Runs every registered reset, in the order they were added.
void reset_class_wide_values();

}  // namespace sortie::engine
