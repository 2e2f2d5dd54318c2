#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/sdk.hpp"
#include "platform/engine/math.hpp"
#include "services/banner_types.hpp"

namespace sortie::services {

/// The SDK size a banner type asks for; unknown values get the standard banner.
[[nodiscard]] ads::AdSize banner_size_for(BannerAdType type);

/// A request with the player's consent applied: without consent, "npa" and "rdp" set to "1".
[[nodiscard]] ads::AdRequest CreateAdRequest();

/// The process's ad SDK, its events handed to the engine's main thread.
[[nodiscard]] ads::Sdk& advertising_sdk();

/// Writes an information line while the ad classes' debug switch is on.
void ad_debug_log(std::string_view text);

// The units are owned by the ad manager's class-wide lists, always through shared_ptr: their SDK
// handlers and retries hold them weakly, so a unit that is gone simply hears nothing.

/// One banner ad unit and its SDK view.
class BannerObject : public std::enable_shared_from_this<BannerObject> {
  public:
    std::string advertisementID;
    std::unique_ptr<ads::BannerView> bannerView;
    bool isBannerLoaded = false;
    bool isBannerShown = false;
    std::optional<ads::AdSize> selectedAdSize;
    std::int32_t bannerAdCounter = 0;
    static constexpr std::int32_t bannerAdMaxCount = 5;

    void SetAdvertisementIDTo(std::string identifier, BannerAdType type);
    /// Chooses the size of the next request; the current view keeps its own.
    void ChangeBannerAdType(BannerAdType type);
    [[nodiscard]] ads::AdRequest CreateAdRequest() const { return services::CreateAdRequest(); }
    /// Replaces the view with a hidden one and loads a banner into it.
    void RequestBanner();
    [[nodiscard]] bool IsLoaded() const { return bannerView != nullptr && isBannerLoaded; }
    [[nodiscard]] bool IsShowing() const { return isBannerShown; }

    /// At an edge, loaded or not.
    void Show(BannerAdPosition position);
    /// Switches to `type`, requests afresh and shows at once; the view fills in when it loads.
    void Show(BannerAdType type, BannerAdPosition position);
    /// Top-left corner at `point`, in whole dp from the screen's top-left corner.
    void Show(engine::Vec2 point);
    /// Requests afresh only when `size` differs from the current one.
    void Show(const ads::AdSize& size, engine::Vec2 point);
    void Hide();

    void HandleAdLoaded();
    void HandleAdFailedToLoad(const ads::AdErrorEventArgs& args);
    void HandleAdClosed();

    /// The serial of the SDK view events are answered for; 0 without one.
    [[nodiscard]] std::uint64_t current_source() const {
        return bannerView != nullptr ? bannerView->serial() : 0;
    }
};

/// One full-screen ad unit.
class InterstitialObject : public std::enable_shared_from_this<InterstitialObject> {
  public:
    std::string advertisementID;
    std::unique_ptr<ads::InterstitialAd> interstitial;
    std::int32_t interstitialAdCounter = 0;
    static constexpr std::int32_t interstitialAdMaxCount = 5;

    void SetAdvertisementIDTo(std::string identifier) { advertisementID = std::move(identifier); }
    [[nodiscard]] ads::AdRequest CreateAdRequest() const { return services::CreateAdRequest(); }
    void RequestInterstitial();
    [[nodiscard]] bool IsLoaded() const {
        return interstitial != nullptr && interstitial->IsLoaded();
    }
    void Show();

    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const ads::AdErrorEventArgs& args);
    void HandleOnAdClosed();
    /// A showing that failed used up the ad; load the next one.
    void HandleOnAdFailedToShow(const ads::AdErrorEventArgs& args);

    [[nodiscard]] std::uint64_t current_source() const {
        return interstitial != nullptr ? interstitial->serial() : 0;
    }
};

/// One rewarded ad unit. The caller's reward reaches the game only through `receivedAction`.
class RewardedVideoObject : public std::enable_shared_from_this<RewardedVideoObject> {
  public:
    std::string advertisementID;
    std::unique_ptr<ads::RewardedAd> rewardBasedVideo;
    std::function<void()> receivedAction;
    std::int32_t rewardedAdCounter = 0;
    static constexpr std::int32_t rewardedAdMaxCount = 5;

    void SetAdvertisementIDTo(std::string identifier) { advertisementID = std::move(identifier); }
    [[nodiscard]] ads::AdRequest CreateAdRequest() const { return services::CreateAdRequest(); }
    void RequestRewardBasedVideo();
    [[nodiscard]] bool IsLoaded() const {
        return rewardBasedVideo != nullptr && rewardBasedVideo->IsLoaded();
    }
    /// Stores `onReward` and shows, only when loaded.
    void Show(std::function<void()> onReward);

    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const ads::AdErrorEventArgs& args);
    void HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args);
    void HandleUserEarnedReward(const ads::Reward& reward);
    /// Closed before the reward was earned: load the next ad, or the unit would stay empty.
    void HandleRewardedAdClosed();

    [[nodiscard]] std::uint64_t current_source() const {
        return rewardBasedVideo != nullptr ? rewardBasedVideo->serial() : 0;
    }
};

}  // namespace sortie::services
