/*
 * Raises stored preference numbers that lie below their floor to that floor with one warning each,
 * and leaves missing keys alone.
 */
#include "core/stored_values.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "core/pref_keys.hpp"
#include "platform/engine/services.hpp"

namespace sortie::core {

void HoldStoredValuesInRange(engine::Preferences& preferences) {
    const std::pair<std::string_view, std::int32_t> lowest[] = {{kCoins, 0}, {kCurrentlevel, 0}};
    for (const auto& [key, floor] : lowest) {
        if (!preferences.has_key(key)) {
            continue;
        }
        // A sentinel fallback tells a stored int from one that is not an int at all.
        constexpr std::int32_t kNotAnInt = std::numeric_limits<std::int32_t>::max();
        const std::int32_t stored = preferences.get_int(key, kNotAnInt);
        // With floor 0, a stored -3 goes on to be logged and rewritten, while 0 or 7 is skipped. A
        // stored int that equals the sentinel is skipped too, which loses nothing because it lies
        // above both floors.
        if (stored == kNotAnInt || stored >= floor) {
            continue;
        }
        engine::Log::warning("Stored \"" + std::string(key) + "\" was " + std::to_string(stored) +
                             ", below " + std::to_string(floor) + "; it is held at " +
                             std::to_string(floor));
        preferences.set_int(key, floor);
    }
}

}  // namespace sortie::core
