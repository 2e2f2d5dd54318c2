#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

class ShooterPlayer;

/// The view the player sees the world through.
class PlayerCamera : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PlayerCamera";

    float near_clip_distance = 0.3f;
    float far_clip_distance = 1000.0f;

    void describe(engine::Fields& fields) override;
};

/// The red flash over the view when the player is hurt; it sits beside the player's camera.
class ScreenPain : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ScreenPain";

    /// Seconds of real time the flash takes to fade.
    float fade_seconds = 0.5f;

    /// 1 right after a hurt, down to 0 as it fades.
    [[nodiscard]] float intensity() const { return intensity_; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;

  private:
    engine::Ref<ShooterPlayer> player_;
    bool searched_ = false;
    float last_hit_points_ = -1.0f;
    float intensity_ = 0.0f;
};

}  // namespace sortie::kits
