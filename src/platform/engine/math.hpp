#pragma once

#include <cmath>
#include <optional>

namespace sortie::engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vec3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 forward() { return {0.0f, 0.0f, 1.0f}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

    friend bool operator==(const Vec3&, const Vec3&) = default;
};

/// Unit quaternion. Euler angles are degrees, applied z first, then x, then y (yaw last).
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quat identity() { return {}; }
    static Quat from_euler(Vec3 degrees);
    static Quat angle_axis(float degrees, Vec3 axis);
    Vec3 to_euler() const;  ///< Each angle in [0, 360).

    // Inline, so a transform's sums cost no calls; the sums themselves stay as they were, term
    // for term, so every result keeps its bits.
    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    /// Rotates v.
    constexpr Vec3 operator*(Vec3 v) const {
        const Quat r = *this * Quat{v.x, v.y, v.z, 0.0f} * inverse();
        return {r.x, r.y, r.z};
    }
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }

    friend bool operator==(const Quat&, const Quat&) = default;
};

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    friend bool operator==(const Color&, const Color&) = default;
};

/// Axis-aligned rectangle in reference-canvas units (origin top-left).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// The heading on the ground plane (x, z) that looks from `from` toward `to`, in degrees clockwise
/// from +z; none when the two stand closer than `least_distance` apart.
[[nodiscard]] std::optional<float> yaw_toward(Vec3 from, Vec3 to, float least_distance = 0.0f);

}  // namespace sortie::engine
