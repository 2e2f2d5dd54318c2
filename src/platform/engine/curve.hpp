#pragma once

#include <vector>

namespace sortie::engine {

/// A designer curve: keys joined by cubic Hermite segments, held flat before the first and after
/// the last key.
class Curve {
  public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float in_tangent = 0.0f;
        float out_tangent = 0.0f;
    };

    Curve() = default;
    explicit Curve(std::vector<Key> keys);
    static Curve constant(float value);
    /// Keys whose tangents follow the straight line to their neighbours.
    static Curve linear(std::vector<std::pair<float, float>> points);

    [[nodiscard]] float evaluate(float time) const;
    [[nodiscard]] const std::vector<Key>& keys() const { return keys_; }
    [[nodiscard]] bool empty() const { return keys_.empty(); }

  private:
    std::vector<Key> keys_;  // sorted by time
};

}  // namespace sortie::engine
