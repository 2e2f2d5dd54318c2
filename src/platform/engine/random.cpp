#include "platform/engine/random.hpp"

#include <limits>

namespace sortie::engine {

int RandomSource::range(int n) {
    if (n <= 0) {
        return 0;
    }
    const auto bound = static_cast<std::uint64_t>(n);
    // Reject the top sliver so every value is equally likely.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                std::numeric_limits<std::uint64_t>::max() % bound;
    std::uint64_t draw = generator_();
    while (draw >= limit) {
        draw = generator_();
    }
    return static_cast<int>(draw % bound);
}

float RandomSource::value() {
    constexpr std::uint64_t kSteps = (std::uint64_t{1} << 24) - 1;
    const std::uint64_t draw = generator_() >> 40;  // 24 bits, exact in a float
    return static_cast<float>(draw) / static_cast<float>(kSteps);
}

}  // namespace sortie::engine
