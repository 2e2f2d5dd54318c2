/*
 * Checks the two timed loading displays, the cover and the bar, and the splash screen that starts
 * the session. Displays are built inactive, given their fields, then enabled, and run_for moves
 * them through their time while the tests look at sliders, ad requests and the active scene. The
 * cover's count and destination are static, shared by all covers, so they carry over from one
 * scene to the next. The destination has to be set after the last disabling, because disabling a
 * cover clears it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "frontend/fake_loading_script.hpp"
#include "frontend/loading_manager.hpp"
#include "frontend/splash_screen.hpp"
#include "frontend_test.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/touch_input.hpp"
#include "services/ad_manager.hpp"

namespace sortie::frontend {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Supplies one cover or bar at a time, with the scenes they may lead to.
class LoadingScreensTest : public testing::FrontendTest {
  protected:
    // The base class has to prepare the engine and host first. The scenes build nothing, so
    // whatever is found after a load was kept across it.
    void SetUp() override {
        FrontendTest::SetUp();
        for (const char* scene : {"MainMenu", "LevelSelection", "GamePlay"}) {
            host().scenes().add(scene, [](engine::Engine&) {});
        }
    }

    /// A cover kept across loads, as if each gameplay scene had its own: its showings are what
    /// count, not the scene it sits in.
    FakeLoadingScript& cover(float seconds = 1.0f) {
        // The object stays inactive while its fields are filled, because enabling it already picks
        // a background and shows the banner.
        auto& script = hidden<FakeLoadingScript>("Cover");
        script.object().keep_across_loads();
        script.maxLoadingTime = seconds;
        script.bgImage = &ui<engine::Image>("Background", &script.object());
        script.arrayOfBg = {{"desert"}, {"city"}, {"harbour"}};
        script.loadingSlider = &ui<engine::Slider>("Bar", &script.object());
        return script;
    }

    /// Kept across loads too, so it can be looked at after the scene it loaded has come.
    loadingManager& bar(Scenes next, float seconds = 1.0f) {
        // Inactive at first like the cover, so the time, destination and slider are in place when
        // a test enables it.
        auto& loading = hidden<loadingManager>("Loading");
        loading.object().keep_across_loads();
        loading.LoadingTime = seconds;
        loading.NextScen = next;
        loading.loadingSlider = &ui<engine::Slider>("Bar", &loading.object());
        return loading;
    }
};

TEST_F(LoadingScreensTest, CoverCountsOnlyShowingsThatReachThreeQuartersAndAsksOnEvenOnes) {
    FakeLoadingScript& script = cover();
    // Disabled at about half way: not counted.
    script.object().set_active(true);
    run_for(0.5);
    script.object().set_active(false);
    // The count is static, so a showing broken off at 0.5 of 1 second must leave it at 0 for the
    // showings that follow.
    EXPECT_EQ(FakeLoadingScript::adCount, 0);

    for (int showing = 1; showing <= 3; ++showing) {
        // Only the third showing has a destination. The first two end with none, so the cover
        // hides itself and can be enabled again.
        FakeLoadingScript::sceneNameToLoad = showing == 3 ? "GamePlay" : "";
        script.object().set_active(true);
        // With a cover of one second, 0.7 is short of the 75 % mark, 0.8 is past it, and the final
        // 0.3 carries the showing to 1.1, beyond its end.
        run_for(0.7);
        EXPECT_EQ(FakeLoadingScript::adCount, showing - 1) << "before 75 %, showing " << showing;
        run_for(0.1);
        EXPECT_EQ(FakeLoadingScript::adCount, showing);
        run_for(0.3);
        if (showing < 3) {
            EXPECT_FALSE(script.object().active_self()) << "no destination: the cover hides";
        }
    }
    // Nothing was ready, so even the second showing asked for nothing.
    EXPECT_EQ(services::AdManager::interstitial_requests(), 0);
}

/// Two gameplay-like scenes, each with its own cover, sending the player back and forth.
class CoverAcrossScenesTest : public testing::FrontendTest {
  protected:
    // The builder runs at each load, so every visit gets a new inactive cover. Only the static
    // count can link one showing to the next.
    void SetUp() override {
        FrontendTest::SetUp();
        for (const char* scene : {"GamePlay", "LevelSelection"}) {
            host().scenes().add(scene, [this](engine::Engine&) {
                auto& script = hidden<FakeLoadingScript>("Cover");
                script.maxLoadingTime = 1.0f;
                script.bgImage = &ui<engine::Image>("Background", &script.object());
                script.arrayOfBg = {{"desert"}};
                script.loadingSlider = &ui<engine::Slider>("Bar", &script.object());
            });
        }
    }

    /// Full-screen ads asked for after each of `showings` covers, each in a newly loaded scene.
    std::vector<int> requests_after_each_showing(int showings) {
        std::vector<int> requests;
        // The load takes effect in the step, and only then is there a cover to find.
        engine::SceneLoader::load("GamePlay");
        engine().step();
        for (int showing = 0; showing < showings; ++showing) {
            const std::string next =
                engine::SceneLoader::active_scene() == "GamePlay" ? "LevelSelection" : "GamePlay";
            FakeLoadingScript::sceneNameToLoad = next;
            // The argument true lets the search find the cover although its object is still
            // inactive.
            auto* cover = engine().find_object_of_type<FakeLoadingScript>(true);
            if (cover == nullptr) {
                ADD_FAILURE() << "no cover in " << engine::SceneLoader::active_scene();
                // Leaving early also returns a list that is too short, so the caller's comparison
                // fails as well.
                break;
            }
            cover->object().set_active(true);
            // The limit of 600 frames ends the wait if the scene does not come, so a failed load
            // gives a failing test and not a hang.
            for (int frame = 0; frame < 600 && engine::SceneLoader::active_scene() != next;
                 ++frame) {
                // The SDK answers before each frame, so its replies reach the game while the cover
                // is still running.
                ads::Sdk::current().settle();
                engine().step();
            }
            // This is the running total, not the requests of one showing: 0, 1, 1, 2, 2 means that
            // the second and fourth covers asked.
            requests.push_back(services::AdManager::interstitial_requests());
            // The player closes a shown ad, and the unit loads the next one.
            if (ads::Sdk::current().dismiss_overlay(true)) {
                ++ads_seen_;
            }
            // Lets the next ad finish loading. Without it the fourth cover might find none ready
            // and ask for nothing.
            deliver_ads();
        }
        return requests;
    }

    /// Full-screen ads that actually came on screen.
    int ads_seen_ = 0;
};

// No ad was made ready, so the requests stay at 0 while the count still reaches 4: counting a
// showing does not depend on ads.
TEST_F(CoverAcrossScenesTest, EverySecondCoverAsksOnlyForAReadyAd) {
    EXPECT_EQ(requests_after_each_showing(4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(FakeLoadingScript::adCount, 4);
}

// Of five showings the second and fourth ask, and both requests must end in an ad that was really
// on screen.
TEST_F(CoverAcrossScenesTest, EverySecondCoverShowsAReadyAd) {
    ads_online();
    ASSERT_TRUE(services::AdManager::isInterstitialAvailable());
    EXPECT_EQ(requests_after_each_showing(5), (std::vector<int>{0, 1, 1, 2, 2}));
    EXPECT_EQ(ads_seen_, 2);
    EXPECT_EQ(FakeLoadingScript::adCount, 5);
}

TEST_F(LoadingScreensTest, CoverWithoutDestinationHidesItselfAndALaterOneLoadsItsScene) {
    FakeLoadingScript& script = cover(2.0f);
    script.object().set_active(true);
    run_for(1.9);
    EXPECT_TRUE(script.object().active_self());
    EXPECT_FALSE(script.ended());
    run_for(0.2);
    EXPECT_FALSE(script.object().active_self());
    // The bar reaches exactly full although the cover has just hidden itself.
    EXPECT_FLOAT_EQ(script.loadingSlider->value(), 1.0f);

    FakeLoadingScript::sceneNameToLoad = "LevelSelection";
    script.object().set_active(true);
    // Enabling starts the time afresh, with nothing left over from the first showing.
    EXPECT_FLOAT_EQ(script.remaining_time(), 2.0f);
    run_for(2.05);
    // The load runs in the background a few frames more, with the cover still up.
    EXPECT_TRUE(script.ended());
    // The destination is still set because the cover has not been disabled yet.
    EXPECT_EQ(FakeLoadingScript::sceneNameToLoad, "LevelSelection");
    run_for(0.1);
    EXPECT_EQ(engine::SceneLoader::active_scene(), "LevelSelection");
}

// The banner follows the cover's clock: with one second in all, it shows at 0.85 and is gone at
// 0.95. Breaking off a later showing at 0.2 must hide it too.
TEST_F(LoadingScreensTest, DisablingTheCoverClearsTheDestinationAndHidesTheBanner) {
    FakeLoadingScript& script = cover();
    engine::SceneObject& banner = object("Banner", nullptr, false);
    script.mr_bannerObject = banner;

    script.object().set_active(true);
    EXPECT_TRUE(banner.active_self());
    run_for(0.85);
    EXPECT_TRUE(banner.active_self()) << "shown until 90 %";
    run_for(0.1);
    EXPECT_FALSE(banner.active_self());

    FakeLoadingScript::sceneNameToLoad = "MainMenu";
    // Disabling here wipes the destination set just above, so the showing that follows has nowhere
    // to go.
    script.object().set_active(false);
    script.object().set_active(true);
    EXPECT_TRUE(banner.active_self());
    run_for(0.2);
    script.object().set_active(false);
    EXPECT_FALSE(banner.active_self());
    EXPECT_EQ(FakeLoadingScript::sceneNameToLoad, "");
}

TEST_F(LoadingScreensTest, CoverPicksItsBackgroundFromTheListAndReportsAnEmptyOne) {
    FakeLoadingScript& script = cover();
    std::vector<std::string> seen;
    // The pick happens on enabling, so no frame has to run. With even, independent picks, one
    // given name would be missed in all thirty showings about five times in a million.
    for (int showing = 0; showing < 30; ++showing) {
        script.object().set_active(true);
        seen.push_back(script.bgImage->sprite.name);
        script.object().set_active(false);
    }
    for (const char* name : {"desert", "city", "harbour"}) {
        EXPECT_THAT(seen, Contains(name));
    }

    script.arrayOfBg.clear();
    script.object().set_active(true);
    EXPECT_THAT(log_lines(), Contains(HasSubstr("FakeLoadingScript: arrayOfBg is empty")));
    run_for(1.1);
    EXPECT_FALSE(script.object().active_self()) << "the showing still runs to its end";
}

TEST_F(LoadingScreensTest, NeitherBarMovesAtTimeScaleZeroAndBothResume) {
    FakeLoadingScript& script = cover();
    loadingManager& loading = bar(Scenes::MainMenu);
    script.object().set_active(true);
    loading.object().set_active(true);
    run_for(0.3);
    engine::Time::set_scale(0.0f);
    // The bar shows the time before each frame, so it settles one frame after the clock stops.
    engine().step();
    const float cover_value = script.loadingSlider->value();
    const float bar_value = loading.loadingSlider->value();
    // Five seconds of real time would finish both one-second displays several times over if they
    // did not follow the scaled clock.
    run_for(5.0);
    EXPECT_FLOAT_EQ(script.loadingSlider->value(), cover_value);
    EXPECT_FLOAT_EQ(loading.loadingSlider->value(), bar_value);
    EXPECT_FALSE(loading.loading_started());
    EXPECT_TRUE(script.object().active_self());

    engine::Time::set_scale(1.0f);
    // About 0.3 seconds had passed before the stop, so one more second takes both past their end.
    run_for(1.0);
    EXPECT_TRUE(loading.loading_started());
    EXPECT_FALSE(script.object().active_self());
}

// The request comes at 70 % of the time: none at 6.9 of 10 seconds, one at 7.1, and no second one
// by 9.1. Unlike the cover, the bar asks even though no ad was made ready.
TEST_F(LoadingScreensTest, LoadingBarAsksOneAdPerEnablingAndNoneWhenTold) {
    loadingManager& loading = bar(Scenes::MainMenu, 10.0f);
    loading.object().set_active(true);
    run_for(6.9);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 0);
    run_for(0.2);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
    run_for(2.0);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);

    loading.object().set_active(false);
    loading.object().set_active(true);
    run_for(7.1);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 2);

    loadingManager& quiet = bar(Scenes::MainMenu, 1.0f);
    quiet.ShowAdCall = false;
    // The first bar is switched off so that any further request could only come from the quiet
    // one.
    loading.object().set_active(false);
    quiet.object().set_active(true);
    run_for(1.05);
    EXPECT_TRUE(quiet.loading_started());
    EXPECT_EQ(services::AdManager::interstitial_requests(), 2);
}

TEST_F(LoadingScreensTest, LoadingBarStopsBelowFullAndStaysInTheLoadingState) {
    loadingManager& loading = bar(Scenes::MainMenu);
    loading.object().set_active(true);
    float last = 0.0f;
    while (!loading.loading_started()) {
        // Keeps the value from before each step, so the last pair shows that the bar still moved
        // in the frame that started the load.
        last = loading.loadingSlider->value();
        engine().step();
    }
    const float at_start = loading.loadingSlider->value();
    EXPECT_LT(at_start, 1.0f);
    EXPECT_GT(at_start, last);

    // Enabled again while its load is under way: the clock restarts, the bar and the load do not.
    loading.object().set_active(false);
    loading.object().set_active(true);
    EXPECT_EQ(loading.CurrentTime, 0.0f);
    engine().step();
    EXPECT_FLOAT_EQ(loading.loadingSlider->value(), at_start);
    // A tenth of a second is far less than the bar's restarted one-second clock, so the scene that
    // arrives belongs to the load already under way.
    run_for(0.1);
    EXPECT_EQ(engine::SceneLoader::active_scene(), "MainMenu");
}

// Cursor lock, time scale and audio pause are first set to the opposite of what the splash should
// leave, so each check proves a change.
TEST_F(LoadingScreensTest, SplashStartsTheClockAudioAndSessionOnce) {
    kits::TouchInput::set_cursor_locked(true);
    engine::Time::set_scale(0.0f);
    engine::AudioListener::set_paused(true);
    ui<SplashScreen>("Splash");
    engine().step();

    EXPECT_FALSE(kits::TouchInput::cursor_locked());
    EXPECT_EQ(engine::Time::scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::paused());
    EXPECT_TRUE(core::GameManager::Instance().Initialized);
    // Has to stop the test when null, because the record is dereferenced below.
    ASSERT_NE(core::SaveData::Instance, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "SavedGame.json"));

    // A later first scene leaves the current record alone.
    core::SaveData::Instance->Level = 4;
    InitializeGame();
    EXPECT_EQ(core::SaveData::Instance->Level, 4);
}

}  // namespace
}  // namespace sortie::frontend
