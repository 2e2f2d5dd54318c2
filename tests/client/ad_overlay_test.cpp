/*
 * Plays a rewarded ad over an offscreen window and checks when the reward is paid and which clicks
 * close the ad. The fixture opens a client on an empty scene and prepares one ad whose callback
 * sets a flag. Tests load and show the ad, let time pass by running frames, and then click at a
 * chosen point. The ad SDK has to settle after loading and after showing, before its state is
 * read.
 */
#include "client/ad_overlay.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "client/client.hpp"
#include "fresh_engine.hpp"
#include "platform/ads/sdk.hpp"

namespace sortie::client {
namespace {

class AdOverlayTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        host().scenes().add("Empty", [](engine::Engine&) {});
        ClientOptions options;
        options.offscreen = true;
        options.first_scene = "Empty";
        window_ = std::make_unique<Client>(engine(), std::move(options));
        ad_ = std::make_unique<ads::RewardedAd>(ads::Sdk::current(), "shop-reward");
        ad_->OnUserEarnedReward([this](const ads::Reward&) { rewarded_ = true; });
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the ad, then the window, and the engine
        // fixture last, since the window was built on its engine.
        ad_.reset();
        window_.reset();
        FreshEngineTest::TearDown();
    }

    void show_ad() {
        ad_->LoadAd(ads::AdRequest::Builder().Build());
        ads::Sdk::current().settle();
        ASSERT_TRUE(ad_->IsLoaded());
        ad_->Show();
        ads::Sdk::current().settle();
        ASSERT_TRUE(ads::Sdk::current().overlay().has_value());
    }

    // Time passes in frames, counted at 60 to the second: 1.0 runs 60 frames after the first one,
    // and half a second beyond the rewarded length adds 30 more. The click then lands in the
    // middle of the close button.
    void click_close_after(double seconds) {
        window_->frame();
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            window_->frame();
        }
        const engine::Rect close = AdOverlay::close_button();
        ScriptEvent click;
        click.kind = ScriptEvent::Kind::click;
        click.point = {close.x + close.width / 2.0f, close.y + close.height / 2.0f};
        window_->give(click);
        window_->frame();
        window_->frame();
    }

    std::unique_ptr<Client> window_;
    std::unique_ptr<ads::RewardedAd> ad_;
    std::atomic<bool> rewarded_ = false;
};

TEST_F(AdOverlayTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    show_ad();
    click_close_after(1.0);
    EXPECT_FALSE(ads::Sdk::current().overlay().has_value()) << "closed";
    EXPECT_FALSE(rewarded_) << "closed early";

    // The flag is still false from the early close, so the same ad can be shown again and the
    // reward tied to this second viewing.
    show_ad();
    click_close_after(AdOverlay::kRewardedSeconds + 0.5);
    EXPECT_FALSE(ads::Sdk::current().overlay().has_value());
    EXPECT_TRUE(rewarded_);
}

TEST_F(AdOverlayTest, TheAdCoversTheScreenAndPressesBesideCloseDoNothing) {
    // A frame has to be drawn first, so that the picture before the ad has something to compare
    // with.
    window_->frame();
    const std::uint32_t before = window_->capture().pixel(640, 360);
    show_ad();
    window_->frame();
    EXPECT_NE(window_->capture().pixel(640, 360), before) << "the card is drawn";
    ScriptEvent click;
    click.kind = ScriptEvent::Kind::click;
    click.point = {20.0f, 20.0f};
    window_->give(click);
    window_->frame();
    // The ad must survive a click near the corner, away from its close button.
    EXPECT_TRUE(ads::Sdk::current().overlay().has_value());
}

}  // namespace
}  // namespace sortie::client
