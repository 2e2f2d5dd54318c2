#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::frontend {

/// The start-up scene's component: gets the clock, audio and session ready. The scene moves on
/// through its own loading bar.
class SplashScreen : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "SplashScreen";

    /// Runs one second after start; the splash asks for no ad of its own, since the ad manager is
    /// still starting then.
    void showInterstial() {}

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
};

}  // namespace sortie::frontend
