#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"

namespace sortie::combat {

/// Spins its object steadily about one of its own axes.
class ObjectRotator : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ObjectRotator";

    enum class Axis : std::int32_t { X = 0, Y = 1, Z = 2 };

    Axis RotateAxis = Axis::X;
    /// Degrees per second of game time; negative spins the other way.
    float RotarSpeed = 0.0f;
    float rotateDegree = 0.0f;
    engine::Vec3 OriginalRotate;

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;
};

}  // namespace sortie::combat

template <>
struct sortie::engine::EnumNames<sortie::combat::ObjectRotator::Axis> {
    static constexpr std::array<std::string_view, 3> names{"X", "Y", "Z"};
};
