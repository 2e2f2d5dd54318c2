#pragma once

#include <string_view>

#include "platform/engine/ref.hpp"
#include "platform/kits/shooter/enemy.hpp"

namespace sortie::combat {

/// A hit collider of an enemy with the game's rules: the player's hits are scaled by the part's
/// multiplier, and a close kill through a head pays the headshot reward.
class BodyPart : public kits::ShooterBodyPart {
  public:
    static constexpr std::string_view kTypeName = "BodyPart";

    static constexpr int kHeadshotReward = 100;
    /// A headshot counts only from closer than this.
    static constexpr float kHeadshotRange = 15.0f;

    /// The headshot reward marker.
    engine::ObjectRef hundred;

    void ReceiveHit(const kits::Hit& hit) override;

    void describe(engine::Fields& fields) override;

  private:
    void reward_headshot(const kits::Hit& hit);
};

}  // namespace sortie::combat
