/*
 * Builds curves from keys and evaluates them by cubic Hermite interpolation. Both named
 * constructors go through the sorting one, and evaluate() relies on that order for its binary
 * search.
 */
#include "platform/engine/curve.hpp"

#include <algorithm>

namespace sortie::engine {

// Stable, so keys sharing a time keep their given order and form a jump: with (0,0), (1,2), (1,5),
// (2,5) the curve nears 2 before time 1 and is 5 at it. A NaN time would break the ordering the
// sort needs.
Curve::Curve(std::vector<Key> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

Curve Curve::constant(float value) {
    return Curve({Key{0.0f, value, 0.0f, 0.0f}});
}

Curve Curve::linear(std::vector<std::pair<float, float>> points) {
    // The slopes below are taken between neighbours, so the points must be in order before the
    // loop.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Key> keys;
    keys.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        Key key{points[i].first, points[i].second, 0.0f, 0.0f};
        // Points at equal times keep a tangent of 0 instead of dividing by zero.
        if (i > 0 && points[i].first > points[i - 1].first) {
            key.in_tangent =
                (points[i].second - points[i - 1].second) / (points[i].first - points[i - 1].first);
        }
        if (i + 1 < points.size() && points[i + 1].first > points[i].first) {
            key.out_tangent =
                (points[i + 1].second - points[i].second) / (points[i + 1].first - points[i].first);
        }
        keys.push_back(key);
    }
    return Curve(std::move(keys));
}

float Curve::evaluate(float time) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    if (time <= keys_.front().time) {
        return keys_.front().value;
    }
    if (time >= keys_.back().time) {
        return keys_.back().value;
    }
    // A number that passes both end checks lies strictly between the first and last times, so
    // `after` is neither begin() nor end().
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), time,
                                        [](float t, const Key& k) { return t < k.time; });
    const Key& b = *after;
    const Key& a = *(after - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) {
        return b.value;
    }
    const float t = (time - a.time) / span;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    // Tangents are per unit of time while t runs from 0 to 1, hence the factor span. For linear
    // points (0,0) and (2,6) at time 0.5, t is 0.25 and the terms 0 + 0.84375 + 0.9375 - 0.28125
    // give 1.5.
    return h00 * a.value + h10 * span * a.out_tangent + h01 * b.value + h11 * span * b.in_tangent;
}

}  // namespace sortie::engine
