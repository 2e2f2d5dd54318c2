#pragma once

#include <cstdint>
#include <vector>

namespace sortie::services {

// Only records requests for now; the device bridge behind it comes later.
class Vibration {
  public:
    /// One vibration of the given length.
    static void Vibrate(std::int64_t milliseconds);
    /// Lengths of the vibrations asked for since the engine was last reset, oldest first.
    [[nodiscard]] static const std::vector<std::int64_t>& vibrations();
};

}  // namespace sortie::services
