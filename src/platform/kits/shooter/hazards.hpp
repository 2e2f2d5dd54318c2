#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

class ShooterPlayer;

/// A mine: goes off when a living enemy (or, for an enemy's mine, the player) comes within
/// `trigger_radius`, blasts everything within `blast_radius` and is gone.
class Mine : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Mine";

    float trigger_radius = 1.0f;
    float blast_radius = 4.0f;
    float damage = 150.0f;
    /// A mine the player laid: its blast counts as the player's, and enemies set it off.
    bool from_player = true;

    /// Sets the mine off now.
    void Detonate();

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;

  private:
    engine::Ref<ShooterPlayer> player_;
    bool gone_ = false;
};

/// Fire, gas or a minefield edge: hurts every enemy inside, and the player when `hurts_player`,
/// by `damage_per_second` of game time, never counted as the player's.
class DamageZone : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "DamageZone";

    float radius = 3.0f;
    float damage_per_second = 20.0f;
    bool hurts_player = true;

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;

  private:
    engine::Ref<ShooterPlayer> player_;
    bool searched_ = false;
};

}  // namespace sortie::kits
