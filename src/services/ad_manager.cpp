#include "services/ad_manager.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::services {
namespace {

int interstitials_requested = 0;

const bool registered =
    engine::Engine::register_class_wide_reset([] { interstitials_requested = 0; });

}  // namespace

void AdManager::Initialize() {}
bool AdManager::IsInitialized() {
    return false;
}
bool AdManager::IsGDPRConsentGiven() {
    return engine::Engine::current().preferences().get_int("GDPR", 1) == 1;
}
void AdManager::SetGDPRConsent(bool consent) {
    engine::Engine::current().preferences().set_int("GDPR", consent ? 1 : 0);
}
void AdManager::ShowBanner(BannerAdPosition /*position*/) {}
void AdManager::ShowBanner(BannerAdType /*type*/, BannerAdPosition /*position*/) {}
void AdManager::ShowBanner(BannerAdType /*type*/, engine::Vec2 /*point*/) {}
void AdManager::HideBanner() {}
void AdManager::HideBanner(BannerAdType /*type*/) {}
bool AdManager::IsBannerAvailable(BannerAdType /*type*/) {
    return false;
}
bool AdManager::isInterstitialAvailable() {
    return false;
}
void AdManager::ShowInterstitial() {
    ++interstitials_requested;
}
bool AdManager::isRewardedVideoAvailable() {
    return false;
}
void AdManager::ShowRewardBasedVideo(std::function<void()> /*onReward*/) {}

int AdManager::interstitial_requests() {
    return interstitials_requested;
}

}  // namespace sortie::services
