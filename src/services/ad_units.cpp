/*
 * Runs the life cycle of banner, full-screen and rewarded ads: each unit builds an SDK object,
 * subscribes its handlers, starts a load, and replaces the object once it is used up or has
 * failed. Requests take their consent flags from CreateAdRequest(), and SDK events come back
 * through bind_event(), which drops those of replaced objects. A load failure goes to
 * retry_later(), which has the manager run a new request after a delay and counts it; a successful
 * load sets that count back to zero. A unit must be owned by a shared_ptr and have its identifier
 * set before its first request.
 */
#include "services/ad_units.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::services {
namespace {

/// Handlers hold their unit weakly and answer only for the SDK object they were subscribed on, so
/// a late event of a replaced object never touches its successor's flags.
template <class Unit, class... Args>
auto bind_event(const std::shared_ptr<Unit>& unit, std::uint64_t source,
                void (Unit::*handler)(Args...)) {
    // The serial is compared when the event arrives, not when it is subscribed, so an event of
    // object 7 is dropped once the unit holds object 8. The pointer from lock() keeps the unit
    // alive until its handler returns.
    return [weak = std::weak_ptr<Unit>(unit), source, handler](Args... args) {
        const std::shared_ptr<Unit> self = weak.lock();
        if (self != nullptr && self->current_source() == source) {
            ((*self).*handler)(args...);
        }
    };
}

// Queues the request again until the counter has passed max_count. With max_count 5, counters 0 to
// 5 get through the check, so a run of failures gets six retries and the seventh failure ends it.
template <class Unit>
void retry_later(const std::shared_ptr<Unit>& unit, std::int32_t& counter, std::int32_t max_count,
                 void (Unit::*request)()) {
    if (counter > max_count) {
        return;
    }
    AdManager* manager = AdManager::instance.get();
    if (manager == nullptr) {
        engine::Log::error("No ad manager is running, so the failed ad load is not retried");
        return;
    }
    manager->CallAfterDelay(
        [weak = std::weak_ptr<Unit>(unit), request] {
            if (const std::shared_ptr<Unit> self = weak.lock(); self != nullptr) {
                ((*self).*request)();
            }
        },
        AdManager::kRetryDelaySeconds);
    // Counted only when a retry was really queued, so a failure met without a manager uses up none
    // of the allowance.
    ++counter;
}

void log_load_failure(std::string_view first_line, const ads::AdErrorEventArgs& args) {
    ad_debug_log(std::string(first_line) + args.to_string());
    ad_debug_log("Load error string: " + args.error.to_string());
    ad_debug_log("Response info: " + args.error.response_info);
}

/// Whole dp, truncated toward zero; a point off any real screen is pinned to the int range.
int whole_dp(float coordinate) {
    if (std::isnan(coordinate)) {
        // fmin and fmax return the other operand when one is NaN, so without this check NaN would
        // come out as 2000000000.
        return 0;
    }
    constexpr float kLimit = 2.0e9f;
    // The clamp has to come before the cast, because converting a float outside the range of int
    // is undefined. A coordinate of -3.7 becomes -3.
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, coordinate))));
}

}  // namespace

ads::AdSize banner_size_for(BannerAdType type) {
    switch (type) {
        case BannerAdType::BANNER:
            return ads::AdSize::Banner();
        case BannerAdType::SMARTBANNER:
            return ads::AdSize::SmartBanner();
        case BannerAdType::ADOPTIVEBANNER:
            return ads::AdSize::AnchoredAdaptive(ads::AdSize::kFullWidth);
        case BannerAdType::MEDIUM_RECTANGLE:
            return ads::AdSize::MediumRectangle();
        case BannerAdType::LEADERBOARD:
            return ads::AdSize::Leaderboard();
    }
    return ads::AdSize::Banner();
}

ads::AdRequest CreateAdRequest() {
    ads::AdRequest::Builder builder;
    // Consent is read anew for each request, so a change reaches the next load but not an ad that
    // is already loaded.
    if (!AdManager::IsGDPRConsentGiven()) {
        builder.AddExtra("npa", "1").AddExtra("rdp", "1");
    }
    return builder.Build();
}

void ad_debug_log(std::string_view text) {
    if (AdManager::IS_DEBUG_ALLOWED) {
        engine::Log::info(text);
    }
}

// Banner unit.

void BannerObject::SetAdvertisementIDTo(std::string identifier, BannerAdType type) {
    advertisementID = std::move(identifier);
    ChangeBannerAdType(type);
}

void BannerObject::ChangeBannerAdType(BannerAdType type) {
    selectedAdSize = banner_size_for(type);
}

void BannerObject::RequestBanner() {
    if (bannerView != nullptr) {
        bannerView->Destroy();
    }
    bannerView = std::make_unique<ads::BannerView>(advertising_sdk(), advertisementID,
                                                   selectedAdSize.value_or(ads::AdSize::Banner()),
                                                   ads::AdPosition::Top);
    // Throws std::bad_weak_ptr unless a shared_ptr already owns the unit.
    const auto self = shared_from_this();
    const std::uint64_t source = bannerView->serial();
    bannerView->OnAdLoaded(bind_event(self, source, &BannerObject::HandleAdLoaded));
    bannerView->OnAdFailedToLoad(bind_event(self, source, &BannerObject::HandleAdFailedToLoad));
    bannerView->OnAdClosed(bind_event(self, source, &BannerObject::HandleAdClosed));
    // Both flags now describe the new view. They are cleared before LoadAd() so that this reset
    // cannot wipe out the result of a load event.
    isBannerLoaded = false;
    isBannerShown = false;
    bannerView->LoadAd(CreateAdRequest());
    // A fresh view stays hidden even if the one it replaces was showing; after a retry or a close,
    // one of the Show() overloads has to reveal it.
    bannerView->Hide();
}

void BannerObject::Show(BannerAdPosition position) {
    if (bannerView == nullptr) {
        return;
    }
    bannerView->SetPosition(position == BannerAdPosition::TOP ? ads::AdPosition::Top
                                                              : ads::AdPosition::Bottom);
    bannerView->Show();
    isBannerShown = true;
}

void BannerObject::Show(BannerAdType type, BannerAdPosition position) {
    // The order matters: the view takes its size at construction, so the type is set first, and
    // RequestBanner() hides the view and clears isBannerShown, so showing comes last.
    ChangeBannerAdType(type);
    RequestBanner();
    Show(position);
}

void BannerObject::Show(engine::Vec2 point) {
    if (bannerView == nullptr) {
        return;
    }
    bannerView->SetPosition(whole_dp(point.x), whole_dp(point.y));
    bannerView->Show();
    isBannerShown = true;
}

void BannerObject::Show(const ads::AdSize& size, engine::Vec2 point) {
    // An empty selectedAdSize compares unequal to every size, so a unit without one makes a
    // request here. An equal size keeps the current view, which is then only moved and shown.
    if (selectedAdSize != size) {
        selectedAdSize = size;
        RequestBanner();
    }
    Show(point);
}

void BannerObject::Hide() {
    if (bannerView != nullptr && isBannerShown) {
        bannerView->Hide();
        isBannerShown = false;
    }
}

void BannerObject::HandleAdLoaded() {
    isBannerLoaded = true;
    bannerAdCounter = 0;
    ad_debug_log("HandleAdLoaded event received");
}

void BannerObject::HandleAdFailedToLoad(const ads::AdErrorEventArgs& args) {
    retry_later(shared_from_this(), bannerAdCounter, bannerAdMaxCount,
                &BannerObject::RequestBanner);
    log_load_failure("HandleFailedToReceiveAd event received with message: ", args);
}

void BannerObject::HandleAdClosed() {
    isBannerLoaded = false;
    isBannerShown = false;
    RequestBanner();
    ad_debug_log("HandleAdClosed event received");
}

// Full-screen unit.

void InterstitialObject::RequestInterstitial() {
    if (interstitial != nullptr) {
        interstitial->Destroy();
    }
    interstitial = std::make_unique<ads::InterstitialAd>(advertising_sdk(), advertisementID);
    const auto self = shared_from_this();
    const std::uint64_t source = interstitial->serial();
    interstitial->OnAdLoaded(bind_event(self, source, &InterstitialObject::HandleOnAdLoaded));
    interstitial->OnAdFailedToLoad(
        bind_event(self, source, &InterstitialObject::HandleOnAdFailedToLoad));
    interstitial->OnAdClosed(bind_event(self, source, &InterstitialObject::HandleOnAdClosed));
    interstitial->OnAdFailedToShow(
        bind_event(self, source, &InterstitialObject::HandleOnAdFailedToShow));
    interstitial->LoadAd(CreateAdRequest());
}

void InterstitialObject::Show() {
    if (IsLoaded()) {
        interstitial->Show();
    }
}

void InterstitialObject::HandleOnAdLoaded() {
    interstitialAdCounter = 0;
    ad_debug_log("HandleAdLoaded event received");
}

void InterstitialObject::HandleOnAdFailedToLoad(const ads::AdErrorEventArgs& args) {
    retry_later(shared_from_this(), interstitialAdCounter, interstitialAdMaxCount,
                &InterstitialObject::RequestInterstitial);
    log_load_failure("HandleFailedToReceiveAd event received with message: ", args);
}

void InterstitialObject::HandleOnAdClosed() {
    RequestInterstitial();
    ad_debug_log("HandleAdClosed event received");
}

void InterstitialObject::HandleOnAdFailedToShow(const ads::AdErrorEventArgs& args) {
    // Requested at once, without the delay or the counter that a failed load goes through.
    RequestInterstitial();
    ad_debug_log("HandleAdFailedToShow event received with message: " + args.to_string());
}

// Rewarded unit.

void RewardedVideoObject::RequestRewardBasedVideo() {
    // The assignment releases the previous ad object; there is no separate Destroy() call as in
    // the other two units.
    rewardBasedVideo = std::make_unique<ads::RewardedAd>(advertising_sdk(), advertisementID);
    const auto self = shared_from_this();
    const std::uint64_t source = rewardBasedVideo->serial();
    rewardBasedVideo->OnAdLoaded(
        bind_event(self, source, &RewardedVideoObject::HandleRewardedAdLoaded));
    rewardBasedVideo->OnAdFailedToLoad(
        bind_event(self, source, &RewardedVideoObject::HandleRewardedAdFailedToLoad));
    rewardBasedVideo->OnAdFailedToShow(
        bind_event(self, source, &RewardedVideoObject::HandleRewardedAdFailedToShow));
    rewardBasedVideo->OnUserEarnedReward(
        bind_event(self, source, &RewardedVideoObject::HandleUserEarnedReward));
    rewardBasedVideo->OnAdClosed(
        bind_event(self, source, &RewardedVideoObject::HandleRewardedAdClosed));
    rewardBasedVideo->LoadAd(CreateAdRequest());
}

void RewardedVideoObject::Show(std::function<void()> onReward) {
    if (IsLoaded()) {
        // Stored before the showing starts, so the reward event finds it. When no ad is loaded,
        // onReward is dropped and any earlier action stays in place.
        receivedAction = std::move(onReward);
        rewardBasedVideo->Show();
    }
}

void RewardedVideoObject::HandleRewardedAdLoaded() {
    rewardedAdCounter = 0;
    ad_debug_log("HandleRewardedAdLoaded event received");
}

void RewardedVideoObject::HandleRewardedAdFailedToLoad(const ads::AdErrorEventArgs& args) {
    retry_later(shared_from_this(), rewardedAdCounter, rewardedAdMaxCount,
                &RewardedVideoObject::RequestRewardBasedVideo);
    log_load_failure("HandleRewardedAdFailedToLoad event received with message: ", args);
}

void RewardedVideoObject::HandleRewardedAdFailedToShow(const ads::AdErrorEventArgs& args) {
    // A failed showing shares the delay and the counter with failed loads, so both count towards
    // the same limit.
    retry_later(shared_from_this(), rewardedAdCounter, rewardedAdMaxCount,
                &RewardedVideoObject::RequestRewardBasedVideo);
    ad_debug_log("HandleRewardedAdFailedToShow event received with message: " + args.to_string());
}

void RewardedVideoObject::HandleUserEarnedReward(const ads::Reward& reward) {
    // Calling an empty std::function would throw, so a showing without an action skips straight to
    // the next request.
    if (receivedAction) {
        // A copy: the reward may start another showing, which replaces receivedAction.
        const std::function<void()> reward_action = receivedAction;
        reward_action();
    }
    // From here on current_source() gives the new object's serial, which is what makes
    // bind_event() drop the close event of the ad just watched.
    RequestRewardBasedVideo();
    ad_debug_log("HandleRewardedAdRewarded event received for " + std::to_string(reward.amount) +
                 " " + reward.type);
}

void RewardedVideoObject::HandleRewardedAdClosed() {
    // The reward path has already replaced the ad object, so only an early close arrives here.
    RequestRewardBasedVideo();
    ad_debug_log("HandleRewardedAdClosed event received");
}

}  // namespace sortie::services
