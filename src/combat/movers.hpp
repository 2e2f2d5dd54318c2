#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/curve.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::combat {

/// What the two curve movers share: the jump away on start-up and the paced step.
class CurveMover : public engine::Component {
  public:
    engine::Curve curve;
    /// Progress per second of game time.
    float speed = 1.0f;
    engine::Vec3 targetToReach;
    float incrementStep = 0.0f;
    bool QuickSlideOnEnable = true;
    /// Along the object's own axes.
    engine::Vec3 quickSlideDistance{-200.0f, 0.0f, 0.0f};

    void describe(engine::Fields& fields) override;

  protected:
    void start_up();
    /// One frame: `toward` true pulls back to the placed position, false scales the offset.
    void step(bool toward);
};

/// Eases its object into its placed position after a jump away; gone once done.
class curveMove : public CurveMover {
  public:
    static constexpr std::string_view kTypeName = "curveMove";

  protected:
    void on_enable() override { start_up(); }
    void on_update() override { step(true); }
};

/// Moves its object away from its placed position by rescaling the offset; gone once done.
class offcurve : public CurveMover {
  public:
    static constexpr std::string_view kTypeName = "offcurve";

  protected:
    void on_start() override { start_up(); }
    void on_update() override { step(false); }
};

/// Removes its object after a fixed lifetime.
class destroyAfter : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "destroyAfter";

    /// Seconds of game time.
    float destroyTime = 5.0f;
    float timer = 0.0f;

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;
};

/// Test harness of a scene: hides the player at start; its handlers drop it at a test position.
class TESTENV : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TESTENV";

    std::vector<engine::ObjectRef> spwanpostion;
    engine::ObjectRef PSELECPANEL;
    engine::ObjectRef fpsUI;

    void level1() { drop_player(1); }
    void level2() { drop_player(2); }
    void level3() { drop_player(3); }
    void level4() { drop_player(0); }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    void drop_player(std::size_t entry);

    engine::ObjectRef player_;
};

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
