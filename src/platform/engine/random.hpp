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

/// What game code may do with the random source: draw numbers. Seeding is the program's, through
/// EngineHost, so a run stays the one its seed names.
class RandomDraws {
  public:
    explicit RandomDraws(RandomSource& source) : source_(&source) {}

    /// Uniform integer in [0, n); 0 when n <= 0.
    int range(int n) const { return source_->range(n); }
    /// Uniform float in [0, 1], both ends included.
    float value() const { return source_->value(); }

  private:
    RandomSource* source_;
};

}  // namespace sortie::engine
