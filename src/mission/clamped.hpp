#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sortie::mission {

/// a + b, held at the ends of the int range. Coin balances, level numbers and save-file progress
/// come from files a player can edit; counting on past the end must not be undefined behaviour.
[[nodiscard]] constexpr std::int32_t clamped_add(std::int32_t a, std::int64_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace sortie::mission
