#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/curve.hpp"
#include "platform/engine/math.hpp"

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

}  // namespace sortie::combat
