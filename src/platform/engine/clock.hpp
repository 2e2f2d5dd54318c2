#pragma once

#include <cstdint>

namespace sortie::engine {

/// Game time (scaled) and real time, advanced once at the start of every frame.
struct Clock {
    float scale = 1.0f;
    double scaled_now = 0.0;
    double real_now = 0.0;
    float scaled_delta = 0.0f;
    float real_delta = 0.0f;
    std::uint64_t frame = 0;
};

/// Waits and delayed calls treat times this close as equal, so sums of frame steps land on whole
/// seconds.
inline constexpr double kClockTolerance = 1e-6;

}  // namespace sortie::engine
