#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::services {

/// A reward counter: each rewarded ad watched through its button adds 5.
class OfferWall : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "OfferWall";
    static constexpr std::int32_t kRewardPerVideo = 5;

    bool EnabeOfferWall = false;
    engine::ObjectRef offerWallButton;
    engine::Ref<engine::Text> totalText;

    /// Rewards earned in this process; not stored.
    static std::int32_t counter;

    void ShowRewardedVideo();
    void RewardedVideoCompleted();
    void OnRewardedVideoLoaded();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    /// Waits, two seconds of game time at a time, while the button is hidden.
    engine::Sequence WaitForButton();
    void write_counter();
};

/// The ad test panel: one button per ad call.
class DemoCalling : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DemoCalling";

    void describe(engine::Fields& fields) override;
};

}  // namespace sortie::services
