#pragma once

namespace sortie::services {

// Only records requests for now; the full ad manager with its SDK and ad units comes later.
class AdManager {
  public:
    /// Asks for a full-screen ad; the caller never waits for it.
    static void ShowInterstitial();
    /// Full-screen ads asked for since the engine was last reset.
    [[nodiscard]] static int interstitial_requests();
};

}  // namespace sortie::services
