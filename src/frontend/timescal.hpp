#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::frontend {

/// A panel that lets the clock run for three seconds after it is shown, then stops it, so the game
/// waits behind it. A panel dismissed before then stops nothing: the game it was shown over goes
/// on.
class timescal : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "timescal";
    static constexpr double kRunSeconds = 3.0;

    void TimeOn();

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_disable() override;
};

}  // namespace sortie::frontend
