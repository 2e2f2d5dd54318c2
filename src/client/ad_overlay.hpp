#pragma once

#include <SDL.h>

#include <cstdint>

#include "client/canvas_mapping.hpp"
#include "client/text_cache.hpp"
#include "platform/engine/math.hpp"

namespace sortie::client {

/// The simulated ads as a player sees them: banners as strips at their edge or point, and a
/// full-screen or rewarded ad as a card over everything with a close button. A rewarded ad pays
/// only when the player lets it run to the end before closing it.
class AdOverlay {
  public:
    /// Real seconds a rewarded ad must run before closing it earns the reward.
    static constexpr double kRewardedSeconds = 5.0;

    /// Whether a full-screen ad covers the game now; while it does, it takes every press.
    [[nodiscard]] bool covering() const;
    /// A press on the canvas while covering: the close button closes the ad.
    void press(engine::Vec2 point, double real_now);

    void paint(SDL_Renderer* renderer, TextCache& texts, const CanvasMapping& mapping,
               double real_now);

    /// Where the close button sits, on the canvas.
    [[nodiscard]] static engine::Rect close_button();

  private:
    /// Notes when the ad now on screen appeared, so its time can be counted.
    void track(double real_now);

    std::uint64_t shown_ = 0;
    double shown_at_ = 0.0;
};

}  // namespace sortie::client
