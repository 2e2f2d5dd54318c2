#pragma once

#include "platform/engine/preferences.hpp"

namespace sortie::core {

/// Holds stored coins and a stored "Currentlevel" below 0 at 0, the nearest value the game itself
/// writes or reads as missing, each with a warning line naming the value that was stored. Values
/// that are not ints are the store's to keep (it copies the file before one is replaced).
void HoldStoredValuesInRange(engine::Preferences& preferences);

}  // namespace sortie::core
