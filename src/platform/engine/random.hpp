#pragma once

#include <cstdint>
#include <random>

namespace sortie::engine {

/// The game's one seedable random source. Its draws are our own arithmetic on the raw generator, so
/// a seed gives the same game on every standard library.
class RandomSource {
  public:
    explicit RandomSource(std::uint64_t seed = 1) : generator_(seed) {}

    void seed(std::uint64_t seed) { generator_.seed(seed); }
    /// Uniform integer in [0, n); 0 when n <= 0.
    int range(int n);
    /// Uniform float in [0, 1], both ends included.
    float value();

  private:
    std::mt19937_64 generator_;
};

}  // namespace sortie::engine
