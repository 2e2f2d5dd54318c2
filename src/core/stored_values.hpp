#pragma once

#include "platform/storage/preference_store.hpp"

namespace sortie::core {

/// Holds stored coins below 0 at 0 and a stored "Currentlevel" below 1 at 1 (no level would be
/// playable), each with a warning line naming the value that was stored. Values that are not
/// ints are the store's to keep (it copies the file before one is replaced).
void HoldStoredValuesInRange(storage::PreferenceStore& preferences);

}  // namespace sortie::core
