#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"

namespace sortie::services {

/// Banner size classes; the first three are the edge banners.
enum class BannerAdType : std::int32_t {
    BANNER = 0,
    SMARTBANNER = 1,
    ADOPTIVEBANNER = 2,
    MEDIUM_RECTANGLE = 3,
    LEADERBOARD = 4,
};

/// Any value other than TOP shows at the bottom.
enum class BannerAdPosition : std::int32_t { TOP = 0, BOTTOM = 1 };

// The class-wide surface every caller in the game uses. The first cut only counts requests; the
// ad manager with its SDK and ad units replaces the bodies, not these names.
class AdManager {
  public:
    static void Initialize();
    [[nodiscard]] static bool IsInitialized();
    [[nodiscard]] static bool IsGDPRConsentGiven();
    static void SetGDPRConsent(bool consent);

    static void ShowBanner(BannerAdPosition position);
    static void ShowBanner(BannerAdType type, BannerAdPosition position);
    /// At a point in density-independent pixels from the top-left corner.
    static void ShowBanner(BannerAdType type, engine::Vec2 point);
    static void HideBanner();
    static void HideBanner(BannerAdType type);
    [[nodiscard]] static bool IsBannerAvailable(BannerAdType type);

    [[nodiscard]] static bool isInterstitialAvailable();
    /// Asks for a full-screen ad; the caller never waits for it.
    static void ShowInterstitial();
    [[nodiscard]] static bool isRewardedVideoAvailable();
    /// `onReward` runs once, on the main thread, only if the player earns the reward.
    static void ShowRewardBasedVideo(std::function<void()> onReward);

    /// Full-screen ads asked for since the engine was last reset.
    [[nodiscard]] static int interstitial_requests();
};

}  // namespace sortie::services

template <>
struct sortie::engine::EnumNames<sortie::services::BannerAdType> {
    static constexpr std::array<std::string_view, 5> names{
        "BANNER", "SMARTBANNER", "ADOPTIVEBANNER", "MEDIUM_RECTANGLE", "LEADERBOARD"};
};

template <>
struct sortie::engine::EnumNames<sortie::services::BannerAdPosition> {
    static constexpr std::array<std::string_view, 2> names{"TOP", "BOTTOM"};
};
