#include "platform/engine/math.hpp"

#include <algorithm>
#include <numbers>

namespace sortie::engine {
namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float wrap_degrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) {
        wrapped += 360.0f;
    }
    // fmod can hand back 360 after the addition for tiny negative inputs.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

Quat Quat::angle_axis(float degrees, Vec3 axis) {
    const float len = axis.length();
    if (len == 0.0f) {
        return identity();
    }
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

Quat Quat::from_euler(Vec3 degrees) {
    // A heading alone, as every walker turns each frame: the products with the unturned pitch and
    // roll change nothing but the sign of the zero parts, which they always leave positive, so the
    // turn about y is the whole answer, bit for bit.
    if (degrees.x == 0.0f && degrees.z == 0.0f && !std::signbit(degrees.x) &&
        !std::signbit(degrees.z)) {
        Quat turn = angle_axis(degrees.y, Vec3::up());
        if (std::isfinite(turn.y) && std::isfinite(turn.w) && turn.y != 0.0f && turn.w != 0.0f) {
            turn.x = 0.0f;
            turn.z = 0.0f;
            return turn;
        }
    }
    const Quat qx = angle_axis(degrees.x, Vec3::right());
    const Quat qy = angle_axis(degrees.y, Vec3::up());
    const Quat qz = angle_axis(degrees.z, Vec3::forward());
    return qy * qx * qz;
}

Vec3 Quat::to_euler() const {
    // Rotation matrix entries of R = Ry * Rx * Rz, read back as angles.
    const float m02 = 2.0f * (x * z + w * y);
    const float m22 = 1.0f - 2.0f * (x * x + y * y);
    const float m12 = 2.0f * (y * z - w * x);
    const float m10 = 2.0f * (x * y + w * z);
    const float m11 = 1.0f - 2.0f * (x * x + z * z);
    const float m20 = 2.0f * (x * z - w * y);
    const float m00 = 1.0f - 2.0f * (y * y + z * z);

    const float sin_x = std::clamp(-m12, -1.0f, 1.0f);
    float ex = std::asin(sin_x);
    float ey = 0.0f;
    float ez = 0.0f;
    if (std::abs(sin_x) < 0.9999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        ey = std::atan2(-m20, m00);
    }
    return {wrap_degrees(ex * kRadToDeg), wrap_degrees(ey * kRadToDeg),
            wrap_degrees(ez * kRadToDeg)};
}

std::optional<float> yaw_toward(Vec3 from, Vec3 to, float least_distance) {
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float squared = dx * dx + dz * dz;
    if (!std::isfinite(squared) || squared <= 0.0f || squared < least_distance * least_distance) {
        return std::nullopt;
    }
    return std::atan2(dx, dz) * kRadToDeg;
}

}  // namespace sortie::engine
