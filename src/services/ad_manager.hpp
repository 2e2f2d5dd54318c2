#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_types.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/sequence.hpp"
#include "services/ad_units.hpp"
#include "services/banner_types.hpp"

namespace sortie::services {

/// One banner unit as the designer lists it.
struct BannerData {
    BannerAdType bannerAdType = BannerAdType::BANNER;
    std::string bannerId;

    void describe(engine::Fields& fields);
};

/// The one way into advertising. Every caller uses the class-wide operations and never waits for
/// an ad: a show starts the SDK's display or does nothing. The first manager created survives every
/// scene change; later copies remove themselves.
class AdManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "AdManager";
    static constexpr std::int32_t kRetryDelaySeconds = 10;

    bool isAutoInitialize = true;
    std::string android_AppID;
    std::vector<BannerData> Android_arrayOfBannerID;
    std::vector<std::string> Android_arrayOfInterstitialID;
    std::vector<std::string> Android_arrayOfRewardedVideoID;
    // The other mobile platform's lists; this build never reads them.
    std::string iOS_AppID;
    std::vector<BannerData> iOS_arrayOfBannerID;
    std::vector<std::string> iOS_arrayOfInterstitialID;
    std::vector<std::string> iOS_arrayOfRewardedVideoID;

    static engine::Ref<AdManager> instance;
    /// Every ad log line is written only while this is on; the game never turns it on.
    static bool IS_DEBUG_ALLOWED;
    /// True once the SDK has reported its start-up complete.
    static bool isAdInit;
    static std::vector<BannerData> arrayOfBannerID;
    static std::vector<std::string> arrayOfInterstitialID;
    static std::vector<std::string> arrayOfRewardedVideoID;
    /// Unit i belongs to entry i of the matching identifier list.
    static std::vector<std::shared_ptr<BannerObject>> arrayOfBanners;
    static std::vector<std::shared_ptr<InterstitialObject>> arrayOfInititials;
    static std::vector<std::shared_ptr<RewardedVideoObject>> arrayOfRewardedVideo;

    static void Initialize();
    [[nodiscard]] static bool IsInitialized() { return isAdInit; }
    /// A fresh install, with nothing stored, counts as consent.
    [[nodiscard]] static bool IsGDPRConsentGiven();
    /// Later requests follow it; the adapters keep what they were told at start-up.
    static void SetGDPRConsent(bool consent);

    static void ShowBanner(BannerAdPosition position);
    static void ShowBanner(BannerAdType type, BannerAdPosition position);
    /// At a point in density-independent pixels from the top-left corner.
    static void ShowBanner(BannerAdType type, engine::Vec2 point);
    static void ShowBanner(BannerAdType type, const ads::AdSize& size, engine::Vec2 point);
    static void HideBanner();
    static void HideBanner(BannerAdType type);
    [[nodiscard]] static bool IsBannerAvailable(BannerAdType type);

    [[nodiscard]] static bool isInterstitialAvailable();
    /// Asks for a full-screen ad; the caller never waits for it.
    static void ShowInterstitial();
    [[nodiscard]] static bool isRewardedVideoAvailable();
    /// `onReward` runs once, on the main thread, only if the player earns the reward.
    static void ShowRewardBasedVideo(std::function<void()> onReward);

    /// Runs `callback` once after `seconds` of game time (held while the time scale is 0).
    void CallAfterDelay(std::function<void()> callback, std::int32_t seconds);
    engine::Sequence callAfter(std::function<void()> callback, std::int32_t seconds);

    /// Full-screen ads asked for since the engine was last reset.
    [[nodiscard]] static int interstitial_requests();

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;
    void on_start() override;

  private:
    static void OnInitializationComplete(const ads::InitializationStatus& status);
    static void SetupBanners();
    static void RequestInterstitialAds();
    static void RequestRewardBasedVideoAds();
};

}  // namespace sortie::services
