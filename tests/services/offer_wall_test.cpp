/*
 * Runs the offer wall and the ad test panel against the fake ad SDK, calling their handlers by
 * name. A test starts the ad manager with its banner, interstitial and rewarded units, triggers a
 * handler, ends the overlay with dismiss_overlay and calls deliver() before checking the reward.
 * The reward total is a static counter, which the wall mirrors in its label.
 */
#include "services/offer_wall.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ad_fixture.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::services {
namespace {

using ::testing::Contains;

class OfferWallTest : public AdManagerTest {
  protected:
    OfferWall& add_wall() {
        engine::SceneObject& panel = engine().create_object("OfferWall");
        engine::SceneObject& button = engine().create_object("WatchButton", &panel);
        engine::SceneObject& total = engine().create_object("Total", &panel);
        auto& label = total.add_component<engine::Text>();
        // The wall's button and label are assigned while the batch is open, since add_component
        // gives no chance to pass them in.
        const engine::Engine::ConstructionBatch batch(engine());
        auto& wall = panel.add_component<OfferWall>();
        wall.EnabeOfferWall = true;
        wall.offerWallButton = button;
        wall.totalText = label;
        return wall;
    }
};

TEST_F(OfferWallTest, AWatchedVideoAddsFiveAndHidesTheButtonUntilTheNextAdLoads) {
    start({{}, {}, {"rewarded/1"}});
    OfferWall& wall = add_wall();
    // The first step brings the label to the counter's starting value, 0.
    engine().step();
    EXPECT_EQ(wall.totalText->text, "0");

    ASSERT_TRUE(engine::invoke_handler(wall, "ShowRewardedVideo", {}));
    // True means the video was watched to the end, which earns the five; the false further down
    // means it was closed early and leaves the counter at 5 instead of 10.
    sdk().dismiss_overlay(true);
    deliver();

    EXPECT_EQ(OfferWall::counter, 5);
    EXPECT_EQ(wall.totalText->text, "5");
    EXPECT_FALSE(wall.offerWallButton->active_self());
    // Calls the loaded handler directly, so the button's return does not depend on a real load.
    ASSERT_TRUE(engine::invoke_handler(wall, "OnRewardedVideoLoaded", {}));
    EXPECT_TRUE(wall.offerWallButton->active_self());

    // Closed early: nothing counted.
    wall.ShowRewardedVideo();
    sdk().dismiss_overlay(false);
    deliver();
    EXPECT_EQ(OfferWall::counter, 5);
}

TEST_F(OfferWallTest, TheTestPanelReachesEveryAdCall) {
    AdManager::IS_DEBUG_ALLOWED = true;
    start({{{BannerAdType::BANNER, "banner/1"}, {BannerAdType::SMARTBANNER, "banner/2"}},
           {"interstitial/1"},
           {"rewarded/1"}});
    engine::SceneObject& panel = engine().create_object("AdTests");
    DemoCalling& demo = panel.add_component<DemoCalling>();

    ASSERT_TRUE(engine::invoke_handler(demo, "ShowSmartBanner", {}));
    // The smart banner is second in the list given to start, hence index 1.
    EXPECT_TRUE(AdManager::arrayOfBanners[1]->IsShowing());
    ASSERT_TRUE(engine::invoke_handler(demo, "HideBanner", {}));
    EXPECT_FALSE(AdManager::arrayOfBanners[0]->IsShowing());
    EXPECT_FALSE(AdManager::arrayOfBanners[1]->IsShowing());
    ASSERT_TRUE(engine::invoke_handler(demo, "ShowInterstitial", {}));
    EXPECT_EQ(sdk().overlay()->unit_id, "interstitial/1");
    // Closes the interstitial so that the rewarded video can take the overlay.
    sdk().dismiss_overlay(true);
    ASSERT_TRUE(engine::invoke_handler(demo, "ShowRewardedVideo", {}));
    sdk().dismiss_overlay(true);
    deliver();
    EXPECT_THAT(log_lines(), Contains("[info] Rewarded Complete."));
    // These two checks cover only that the handlers are found by name; no banner state is checked
    // afterwards.
    EXPECT_TRUE(engine::invoke_handler(demo, "ShowBanner", {}));
    EXPECT_TRUE(engine::invoke_handler(demo, "ShowAdaptiveBanner", {}));
}

}  // namespace
}  // namespace sortie::services
