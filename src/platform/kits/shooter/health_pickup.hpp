#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

class ShooterPlayer;

/// A health pack: when the living player comes within `radius` it heals by `amount` and is used
/// up. A player at full health leaves it lying.
class HealthPickup : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HealthPickup";

    float amount = 50.0f;
    float radius = 1.0f;

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;

  private:
    engine::Ref<ShooterPlayer> player_;
    double next_player_search_ = 0.0;
};

}  // namespace sortie::kits
