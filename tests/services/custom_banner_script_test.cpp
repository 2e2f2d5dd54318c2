/*
 * Tests the placeholder script that works out where on the screen a banner belongs and has the ad
 * manager show it there. The first tests call its conversions directly, with screen size and
 * density set on the host. The last two run whole frames with a manager, so the script acts by
 * itself: it tries to show its banner as frames run and hides it when its object is disabled.
 * Points and banner sizes are in density-independent pixels (dp), which equal pixels at 160 dots
 * per inch.
 */
#include "services/custom_banner_script.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "ad_fixture.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::services {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CustomBannerScriptTest : public AdManagerTest {
  protected:
    void set_screen(int width, int height, float dpi) {
        host().set_screen_size(width, height);
        host().set_dots_per_inch(dpi);
    }

    /// A placeholder inside a scaled canvas (or a bare one, without `scaler`).
    CustomBannerScript& add_placeholder(BannerAdType type, CustomBannerPosition position,
                                        bool scaler = true) {
        engine::SceneObject& canvas = engine().create_object("Canvas");
        canvas.add_component<engine::Canvas>();
        if (scaler) {
            canvas.add_component<engine::CanvasScaler>();
        }
        engine::SceneObject& element = engine().create_object("BannerSlot", &canvas);
        // The batch stays open until the function returns, so the type and position are in place
        // before it closes; adSize, which tests read right after this call, depends on the type.
        const engine::Engine::ConstructionBatch batch(engine());
        element.add_component<engine::RectTransform>();
        element.add_component<engine::Image>();
        auto& script = element.add_component<CustomBannerScript>();
        script.selectedBannerType = type;
        script.selectBannerPosition = position;
        return script;
    }
};

TEST_F(CustomBannerScriptTest, PlacementsFollowTheScreenInDensityIndependentPixels) {
    struct Case {
        int width, height;
        float dpi;
        CustomBannerPosition position;
        std::optional<ads::AdSize> size;
        int x, y;
    };
    const auto LB = ads::AdSize::Leaderboard();
    const auto MR = ads::AdSize::MediumRectangle();
    // At 320 dpi a dp is 2 pixels, so 2560x1440 is 1280x720 dp. A leaderboard of 728x90 at the
    // bottom centre lies at (1280 - 728) / 2 = 276 and 720 - 90 = 630. On the third screen, 640 dp
    // wide, the same sum gives -44, which is kept. The unknown position 42 is placed like the top
    // centre, at (1280 - 300) / 2 = 490.
    const Case cases[] = {
        {2560, 1440, 320, CustomBannerPosition::BOTTOM_CENTER, LB, 276, 630},
        {1920, 1080, 480, CustomBannerPosition::RIGHT_MIDDLE, MR, 340, 55},
        {1280, 720, 320, CustomBannerPosition::TOP_CENTER, LB, -44, 0},  // wider than the screen
        {2560, 1440, 320, CustomBannerPosition::TOP_LEFT, std::nullopt, 0, 0},
        {2560, 1440, 320, CustomBannerPosition::TOP_RIGHT, MR, 980, 0},
        {2560, 1440, 320, CustomBannerPosition::LEFT_MIDDLE, LB, 0, 315},
        {2560, 1440, 320, CustomBannerPosition::BOTTOM_LEFT, MR, 0, 470},
        {2560, 1440, 320, CustomBannerPosition::BOTTOM_RIGHT, LB, 552, 630},
        {2560, 1440, 320, static_cast<CustomBannerPosition>(42), MR, 490, 0},
        // The element's pivot sits at a quarter of the canvas from the left and from the top.
        {2560, 1440, 320, CustomBannerPosition::CUSTOM_POSITION, std::nullopt, 320, 180},
    };
    CustomBannerScript& script =
        add_placeholder(BannerAdType::LEADERBOARD, CustomBannerPosition::TOP_LEFT);
    script.rt->anchored_position = {-320.0f, -180.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        set_screen(c.width, c.height, c.dpi);
        const std::optional<engine::Vec2> point = script.SetBannerPosition(c.position, c.size);
        ASSERT_TRUE(point.has_value());
        EXPECT_EQ(point->x, static_cast<float>(c.x));
        EXPECT_EQ(point->y, static_cast<float>(c.y));
    }
}

TEST_F(CustomBannerScriptTest, PixelsBecomeWholeDpWithHalvesToEven) {
    struct Case {
        int pixels;
        float dpi;
        int dp;
    };
    // The factor is dpi / 160, here 2: 1, 3, 5 and 7 pixels give 0.5, 1.5, 2.5 and 3.5, which go
    // to the even neighbours 0, 2, 2 and 4. A density of 0 leaves the pixel count unchanged.
    for (const Case& c : {Case{1, 320, 0}, Case{3, 320, 2}, Case{5, 320, 2}, Case{7, 320, 4},
                          Case{2560, 320, 1280}, Case{100, 0, 100}}) {
        SCOPED_TRACE(std::to_string(c.pixels) + " px at " + std::to_string(c.dpi));
        host().set_dots_per_inch(c.dpi);
        EXPECT_EQ(CustomBannerScript::pixelsToBannerSize(c.pixels), c.dp);
    }
    host().set_dots_per_inch(400);  // a factor of 2.5 rounds to 2 before multiplying
    EXPECT_EQ(CustomBannerScript::bannerSizeToPixels(100), 200);
    host().set_dots_per_inch(480);
    EXPECT_EQ(CustomBannerScript::bannerSizeToPixels(100), 300);
}

TEST_F(CustomBannerScriptTest, WithoutAScalerOrASizeNothingIsPlacedAndTheLogSaysWhy) {
    CustomBannerScript& bare = add_placeholder(
        BannerAdType::MEDIUM_RECTANGLE, CustomBannerPosition::BOTTOM_CENTER, /*scaler=*/false);
    EXPECT_FALSE(bare.SetBannerPosition(CustomBannerPosition::BOTTOM_CENTER, bare.adSize));
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_THAT(log_lines()[0], HasSubstr("no CanvasScaler"));

    // This one has a scaler, so the missing size is the only cause: the BANNER type gets no
    // adSize, and a bottom-centre place cannot be worked out without one.
    CustomBannerScript& sizeless =
        add_placeholder(BannerAdType::BANNER, CustomBannerPosition::BOTTOM_CENTER);
    EXPECT_FALSE(sizeless.adSize.has_value());
    EXPECT_FALSE(sizeless.SetBannerPosition(CustomBannerPosition::BOTTOM_CENTER, sizeless.adSize));
    EXPECT_THAT(log_lines().back(), HasSubstr("no banner size"));
}

TEST_F(CustomBannerScriptTest, ALoadedBannerIsShownAtThePlaceholderWhileItIsEnabled) {
    set_screen(2560, 1440, 320);
    start({{{BannerAdType::BANNER, "banner/b"}, {BannerAdType::LEADERBOARD, "banner/lb"}}, {}, {}});
    CustomBannerScript& script =
        add_placeholder(BannerAdType::LEADERBOARD, CustomBannerPosition::BOTTOM_CENTER);
    EXPECT_EQ(script.object().get_component<engine::Image>()->color.a, 0.0f);

    engine().step();
    EXPECT_TRUE(script.isShown);
    EXPECT_TRUE(AdManager::arrayOfBanners[1]->IsShowing());
    EXPECT_EQ(AdManager::arrayOfBanners[1]->bannerView->placement(),
              (ads::BannerPlacement{false, {}, 276, 630}));

    // Disabling hides the banner within the call, with no frame in between; after enabling, the
    // next frame brings it back.
    script.object().set_active(false);
    EXPECT_FALSE(AdManager::arrayOfBanners[1]->IsShowing());
    EXPECT_TRUE(AdManager::arrayOfBanners[0]->IsShowing());  // another type's banner stays up

    script.object().set_active(true);
    engine().step();
    EXPECT_TRUE(AdManager::arrayOfBanners[1]->IsShowing());
}

TEST_F(CustomBannerScriptTest, BeforeTheSdkIsUpItIsAskedEveryFrameAndNothingIsHidden) {
    ads::SdkProfile slow;
    slow.initialization_time = std::chrono::milliseconds(500);
    sdk().set_profile(slow);
    add_manager({{{BannerAdType::LEADERBOARD, "banner/lb"}}, {}, {}}, false);
    CustomBannerScript& script =
        add_placeholder(BannerAdType::LEADERBOARD, CustomBannerPosition::TOP_LEFT);

    // Automatic start is off, so the calls counted here come from the script, one in each frame,
    // while the slow SDK has yet to come up.
    engine().run_frames(4);
    EXPECT_EQ(sdk().initialize_calls(), 4);
    EXPECT_FALSE(script.isShown);

    script.object().set_active(false);
    EXPECT_EQ(sdk().initialize_calls(), 4);
    EXPECT_THAT(log_lines(), IsEmpty());
}

}  // namespace
}  // namespace sortie::services
