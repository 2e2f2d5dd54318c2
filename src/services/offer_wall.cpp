/*
 * Counts rewards from rewarded videos in a class-wide total and shows it on a panel's label. A
 * finished video adds to the total and hides the panel's button, and a loaded video shows the
 * button again. Since the total belongs to no single panel, a reward that arrives without one
 * appears on the next panel's label. A second component ties test buttons directly to ad calls.
 */
#include "services/offer_wall.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "services/ad_manager.hpp"

namespace sortie::services {

std::int32_t OfferWall::counter = 0;

namespace {
const bool registered = engine::Engine::register_class_wide_reset([] { OfferWall::counter = 0; });
}  // namespace

void OfferWall::describe(engine::Fields& fields) {
    fields("EnabeOfferWall", EnabeOfferWall);
    fields("offerWallButton", offerWallButton);
    fields("totalText", totalText);
    fields.handler("ShowRewardedVideo", [this] { ShowRewardedVideo(); });
    fields.handler("RewardedVideoCompleted", [this] { RewardedVideoCompleted(); });
    fields.handler("OnRewardedVideoLoaded", [this] { OnRewardedVideoLoaded(); });
}

void OfferWall::on_start() {
    if (EnabeOfferWall) {
        start_sequence([this] { return WaitForButton(); });
    }
}

void OfferWall::on_update() {
    // Rewritten on every update, so the label also picks up rewards counted through another panel
    // or with none alive.
    write_counter();
}

void OfferWall::write_counter() {
    if (engine::Text* label = totalText.get(); label != nullptr) {
        label->text = std::to_string(counter);
    }
}

void OfferWall::ShowRewardedVideo() {
    // The reward may come after this panel's scene has gone; the count is class-wide and still
    // counts then.
    AdManager::ShowRewardBasedVideo([wall = engine::Ref<OfferWall>(this)] {
        // The reference is resolved when the reward arrives, not when the video starts. A captured
        // bare pointer could by then point at a destroyed panel.
        if (OfferWall* live = wall.get(); live != nullptr) {
            live->RewardedVideoCompleted();
        } else {
            counter += kRewardPerVideo;
        }
    });
}

void OfferWall::RewardedVideoCompleted() {
    counter += kRewardPerVideo;
    write_counter();
    if (engine::SceneObject* button = offerWallButton.get(); button != nullptr) {
        button->set_active(false);
    }
    // Started after the button is hidden; before that, the wait would find it active and end at
    // once.
    start_sequence([this] { return WaitForButton(); });
}

void OfferWall::OnRewardedVideoLoaded() {
    if (engine::SceneObject* button = offerWallButton.get(); button != nullptr) {
        button->set_active(true);
    }
}

// Ends when the button is active or its reference is empty. The reference is tested again after
// each pause, because the button can disappear during those two seconds. The loop itself shows
// nothing; that is left to OnRewardedVideoLoaded.
engine::Sequence OfferWall::WaitForButton() {
    while (offerWallButton && !offerWallButton->active_self()) {
        co_await engine::wait::scaled_seconds(2.0);
    }
}

void DemoCalling::describe(engine::Fields& fields) {
    fields.handler("ShowBanner",
                   [] { AdManager::ShowBanner(BannerAdType::BANNER, BannerAdPosition::TOP); });
    fields.handler("ShowSmartBanner",
                   [] { AdManager::ShowBanner(BannerAdType::SMARTBANNER, BannerAdPosition::TOP); });
    fields.handler("ShowAdaptiveBanner", [] {
        AdManager::ShowBanner(BannerAdType::ADOPTIVEBANNER, BannerAdPosition::TOP);
    });
    fields.handler("HideBanner", [] { AdManager::HideBanner(); });
    fields.handler("ShowInterstitial", [] { AdManager::ShowInterstitial(); });
    // The reward here is only logged, so the offer wall's counter does not move.
    fields.handler("ShowRewardedVideo", [] {
        AdManager::ShowRewardBasedVideo([] { ad_debug_log("Rewarded Complete."); });
    });
}

}  // namespace sortie::services
