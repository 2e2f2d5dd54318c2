#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::combat {

/// The landing intro of the first play after installation; later plays start at once.
class LandManagerAR : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LandManagerAR";

    /// Far clipping of the player's view once play starts, in world units.
    static constexpr float kPlayFarClip = 20.0f;
    /// Stored once the intro has started, so it is never shown again.
    static constexpr std::int32_t kIntroShown = 100;

    std::vector<engine::ObjectRef> showItemms;
    engine::ObjectRef LandCamera;
    /// Seconds of game time the intro lasts.
    float TimeToLand = 11.0f;

    void StartGame();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::combat
