/*
 * Tests the ad manager from consent and start-up through retries, full-screen ads and banners,
 * against the simulated SDK. A test usually starts a manager with its unit lists, calls the
 * manager's static functions and then checks the SDK's request records, overlay and banner views.
 * Answers travel in two stages: sdk().settle() lets the SDK answer, and the next engine().step()
 * lets the game hear it, so a check placed between the two sees the old state. The manager's lists
 * and flags are static, so tests that loop over cases reset the engine before starting each new
 * manager.
 */
#include "services/ad_manager.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ad_fixture.hpp"
#include "platform/engine/device.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const AdManagerTest::Units kOneOfEach{
    {{BannerAdType::BANNER, "banner/1"}}, {"interstitial/1"}, {"rewarded/1"}};

TEST_F(AdManagerTest, ConsentDecidesTheExtrasOfEveryRequestAndWhatTheAdaptersAreTold) {
    struct Case {
        // Empty means that nothing is stored under GDPR, which must behave like a stored 1,
        // consent given.
        std::optional<int> stored;
        bool extras;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.stored ? "GDPR " + std::to_string(*c.stored) : "fresh install");
        // The later check counts every request the SDK holds, so a case must not start with those
        // of the one before.
        engine::Engine::reset();
        if (c.stored) {
            engine::preferences().set_int("GDPR", *c.stored);
        }
        start(kOneOfEach);
        // Every format reloads after use, and those requests follow the consent too.
        AdManager::ShowInterstitial();
        // Closing the ad makes its unit ask for a new one; without it each full-screen unit would
        // have only its start-up request.
        sdk().dismiss_overlay(true);
        AdManager::ShowRewardBasedVideo([] {});
        sdk().dismiss_overlay(true);
        deliver();

        const std::vector<ads::RequestRecord> requests = sdk().requests();
        ASSERT_EQ(requests.size(),
                  6U);  // the banner twice at start-up, each full-screen unit twice
        for (const ads::RequestRecord& record : requests) {
            SCOPED_TRACE(record.unit_id);
            if (c.extras) {
                EXPECT_THAT(record.request.extras(),
                            ElementsAre(std::pair<std::string, std::string>{"npa", "1"},
                                        std::pair<std::string, std::string>{"rdp", "1"}));
            } else {
                EXPECT_THAT(record.request.extras(), IsEmpty());
            }
        }
        // The two adapters take opposite flags: the first is told whether consent was given, the
        // second whether to stay non-behavioural, so with a stored 0 they hold false and true.
        EXPECT_EQ(sdk().first_adapter_consent(), !c.extras);
        EXPECT_EQ(sdk().second_adapter_non_behavioural(), c.extras);
        EXPECT_TRUE(sdk().GetRequestConfiguration().same_app_key_enabled);
    }
}

TEST_F(AdManagerTest, WithdrawnConsentReachesLaterRequestsButNotTheAdapters) {
    start(kOneOfEach);
    AdManager::SetGDPRConsent(false);
    EXPECT_FALSE(AdManager::IsGDPRConsentGiven());
    // The fallback is 1, so reading 0 shows that the refusal was really stored.
    EXPECT_EQ(engine::preferences().get_int("GDPR", 1), 0);

    // Using up the loaded ad forces a second request, made after consent was withdrawn; the first
    // one dates from start-up and keeps its empty extras.
    AdManager::ShowInterstitial();
    sdk().dismiss_overlay(false);
    deliver();

    const auto requests = requests_for("interstitial/1");
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_THAT(requests[0].request.extras(), IsEmpty());
    EXPECT_EQ(requests[1].request.extra("npa"), "1");
    EXPECT_EQ(requests[1].request.extra("rdp"), "1");
    EXPECT_EQ(sdk().first_adapter_consent(), true);
}

TEST_F(AdManagerTest, StartUpAppliesDeviceSettingsAndMakesOneUnitPerIdentifierInOrder) {
    host().set_refresh_rate(90);
    add_manager({{{BannerAdType::LEADERBOARD, "banner/lb"}, {BannerAdType::BANNER, "banner/b"}},
                 {"interstitial/1", "interstitial/2"},
                 {"rewarded/1"}});
    // One step without settle() runs the manager's start-up but leaves the SDK's answer
    // outstanding, which separates the device settings from the work that waits for
    // initialization.
    engine().step();
    EXPECT_EQ(engine::Screen::sleep_timeout(), engine::ScreenFacts::kNeverSleep);
    EXPECT_EQ(engine::Application::target_frame_rate(), 90);
    EXPECT_TRUE(AdManager::instance->object().kept_across_loads());
    EXPECT_FALSE(AdManager::IsInitialized());  // the SDK has not answered yet

    deliver();

    EXPECT_TRUE(AdManager::IsInitialized());
    ASSERT_EQ(AdManager::arrayOfBanners.size(), 2U);
    EXPECT_EQ(AdManager::arrayOfBanners[0]->advertisementID, "banner/lb");
    EXPECT_EQ(AdManager::arrayOfBanners[0]->selectedAdSize, ads::AdSize::Leaderboard());
    EXPECT_EQ(AdManager::arrayOfBanners[1]->advertisementID, "banner/b");
    ASSERT_EQ(AdManager::arrayOfInititials.size(), 2U);
    EXPECT_EQ(AdManager::arrayOfInititials[1]->advertisementID, "interstitial/2");
    ASSERT_EQ(AdManager::arrayOfRewardedVideo.size(), 1U);
    EXPECT_TRUE(AdManager::isInterstitialAvailable());
    EXPECT_TRUE(AdManager::isRewardedVideoAvailable());
}

TEST_F(AdManagerTest, TheFirstBannerIsRequestedAgainAndShownAtTheTopOnceStarted) {
    start({{{BannerAdType::BANNER, "banner/1"}}, {}, {}});

    EXPECT_EQ(requests_for("banner/1").size(), 2U);
    const auto visible = visible_banners();
    ASSERT_EQ(visible.size(), 1U);
    // The leading true marks an edge placement, for which x and y stay 0; banners placed at a
    // point have false there and carry coordinates.
    EXPECT_EQ(visible[0].placement, (ads::BannerPlacement{true, ads::AdPosition::Top, 0, 0}));
    EXPECT_TRUE(visible[0].loaded);
    EXPECT_TRUE(AdManager::arrayOfBanners[0]->IsShowing());
    EXPECT_TRUE(AdManager::arrayOfBanners[0]->IsLoaded());
}

TEST_F(AdManagerTest, ASecondReportWhileStartingMakesNoSecondSetOfUnits) {
    add_manager(kOneOfEach, false);
    AdManager::Initialize();
    AdManager::Initialize();  // still starting: the SDK is asked again
    EXPECT_EQ(sdk().initialize_calls(), 2);

    // Both calls get answered here, yet only one set of units may result; a second set would
    // double the lists and the load requests.
    deliver();

    EXPECT_EQ(AdManager::arrayOfBanners.size(), 1U);
    EXPECT_EQ(AdManager::arrayOfInititials.size(), 1U);
    EXPECT_EQ(AdManager::arrayOfRewardedVideo.size(), 1U);
    EXPECT_EQ(requests_for("interstitial/1").size(), 1U);
    AdManager::Initialize();
    EXPECT_EQ(sdk().initialize_calls(), 2);
}

TEST_F(AdManagerTest, ALaterManagerRemovesItselfAndTheFirstKeepsItsLists) {
    AdManager& first = start(kOneOfEach);
    AdManager& second = add_manager({{}, {"interstitial/other"}, {}});

    // No frame has run since add_manager, so the later manager must already have marked its object
    // destroyed and left the static lists alone by the time that call returns.
    EXPECT_TRUE(second.object().destroyed());
    EXPECT_EQ(AdManager::instance.get(), &first);
    EXPECT_THAT(AdManager::arrayOfInterstitialID, ElementsAre("interstitial/1"));
}

TEST_F(AdManagerTest, NoAutomaticStartLeavesTheSdkAloneUntilAnAdIsWanted) {
    add_manager(kOneOfEach, false);
    engine().run_frames(3);
    EXPECT_EQ(sdk().initialize_calls(), 0);
    EXPECT_FALSE(AdManager::isInterstitialAvailable());  // asking does not start it
    EXPECT_EQ(sdk().initialize_calls(), 0);

    AdManager::ShowInterstitial();  // too early to show, but it starts the SDK
    EXPECT_EQ(sdk().initialize_calls(), 1);
    EXPECT_FALSE(sdk().overlay().has_value());
}

TEST_F(AdManagerTest, DebugLinesAppearOnlyWhileTheSwitchIsOn) {
    ads::SdkProfile profile;
    profile.adapters = {{"Meridian", true, ""}, {"Lattice", false, ""}};
    // The single failed load supplies the three failure lines below and leaves nothing to show, so
    // each Show call reports that no ad is loaded.
    profile.units["interstitial/1"].failure_streak = 1;
    sdk().set_profile(profile);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug on" : "debug off");
        engine::Engine::reset();
        sdk().set_profile(profile);
        // Set before start(), because the adapter and SDK lines are written while the manager
        // starts up.
        AdManager::IS_DEBUG_ALLOWED = debug;
        start({{}, {"interstitial/1"}, {}});
        AdManager::ShowInterstitial();
        AdManager::ShowRewardBasedVideo([] {});
        AdManager::ShowBanner(BannerAdPosition::TOP);

        if (!debug) {
            EXPECT_THAT(log_lines(), IsEmpty());
            continue;
        }
        // ElementsAre demands exactly these lines in this order; the retry ten seconds later is
        // not reached, so the failure is logged once.
        EXPECT_THAT(
            log_lines(),
            ElementsAre("[info] Adapter: Meridian is initialized.",
                        "[info] Adapter: Lattice not ready.",
                        "[info] The advertising SDK is initialized.",
                        "[info] HandleFailedToReceiveAd event received with message: "
                        "AdError(Code: 3, Message: No fill., Domain: sortie.ads)",
                        "[info] Load error string: Code: 3, Message: No fill., Domain: sortie.ads",
                        "[info] Response info: Response ID: 1, unit: interstitial/1",
                        "[info] Not A single Interstitial Ad Loaded Yet!",
                        "[info] Not A single rewarded video Ad Loaded Yet!",
                        "[info] Not A single Banner Ad Loaded Yet!"));
    }
}

// Retries.

TEST_F(AdManagerTest, SevenFailuresInARowScheduleSixRetriesTenSecondsApart) {
    for (const std::string unit : {"banner/1", "interstitial/1", "rewarded/1"}) {
        SCOPED_TRACE(unit);
        engine::Engine::reset();
        fail_always(unit);
        start(kOneOfEach);
        const std::size_t at_start = requests_for(unit).size();  // the banner is asked twice

        // Every frame the SDK answers at once, so each failure is heard in the frame it is asked.
        std::vector<double> retried_at;
        // Six retries end near 60 seconds of game time; running on to 120 would expose a seventh.
        while (engine::Time::now() < 120.0) {
            sdk().settle();
            engine().step();
            // The count passes the start-up requests plus the retries noted so far only in a frame
            // that made a new one, whose time is then recorded.
            if (requests_for(unit).size() > at_start + retried_at.size()) {
                retried_at.push_back(engine::Time::now());
            }
        }

        ASSERT_EQ(retried_at.size(), 6U);
        EXPECT_NEAR(retried_at[0], 10.0, 0.1);
        for (std::size_t i = 1; i < retried_at.size(); ++i) {
            EXPECT_NEAR(retried_at[i] - retried_at[i - 1], 10.0, 0.05) << "retry " << i + 1;
        }
    }
}

TEST_F(AdManagerTest, ASuccessfulLoadResetsTheRetryCount) {
    // Loads at about 0, 10 and 20 seconds fail and the one at 30 succeeds, so advancing 31 seconds
    // covers all four.
    fail_first("interstitial/1", 3);
    start({{}, {"interstitial/1"}, {}});
    advance(31.0);
    deliver();
    InterstitialObject& unit = *AdManager::arrayOfInititials[0];
    ASSERT_TRUE(unit.IsLoaded());
    EXPECT_EQ(unit.interstitialAdCounter, 0);
    EXPECT_EQ(requests_for("interstitial/1").size(), 4U);

    // Used, then every reload fails: six more retries, not three.
    fail_always("interstitial/1");
    AdManager::ShowInterstitial();
    sdk().dismiss_overlay(true);
    deliver();
    advance(120.0);
    deliver();
    // 4 requests so far, 1 reload after the close and 6 retries make 11; had the counter kept its
    // earlier 3 failures, only 3 retries would have followed.
    EXPECT_EQ(requests_for("interstitial/1").size(), 4U + 1U + 6U);
    EXPECT_EQ(unit.interstitialAdCounter, 6);
}

TEST_F(AdManagerTest, ARetryWaitsForTheGameToRun) {
    fail_first("rewarded/1", 1);
    start({{}, {}, {"rewarded/1"}});
    // advance() measures real time, so frames keep running for 30 seconds while game time stands
    // still; a retry timed by the real clock would have fired.
    engine::Time::set_scale(0.0f);
    advance(30.0);
    deliver();
    EXPECT_EQ(requests_for("rewarded/1").size(), 1U);

    engine::Time::set_scale(1.0f);
    advance(10.1);
    deliver();
    EXPECT_EQ(requests_for("rewarded/1").size(), 2U);
    EXPECT_TRUE(AdManager::isRewardedVideoAvailable());
}

TEST_F(AdManagerTest, CallAfterDelayRunsOnceInGameTime) {
    AdManager& manager = start({});
    int calls = 0;
    // At double speed a delay of 3 game seconds lasts 1.5 real ones: after 1.4 real seconds 2.8
    // have passed and nothing has run, after 1.6 it is 3.2 and the call has been made.
    engine::Time::set_scale(2.0f);
    manager.CallAfterDelay([&calls] { ++calls; }, 3);
    advance(1.4);
    EXPECT_EQ(calls, 0);
    advance(0.2);
    EXPECT_EQ(calls, 1);
    advance(10.0);
    EXPECT_EQ(calls, 1);
}

// Full-screen and rewarded ads.

TEST_F(AdManagerTest, TheFirstLoadedFullScreenUnitIsShownInListOrder) {
    fail_always("interstitial/2");
    start({{}, {"interstitial/1", "interstitial/2", "interstitial/3"}, {}});

    AdManager::ShowInterstitial();
    ASSERT_TRUE(sdk().overlay().has_value());
    EXPECT_EQ(sdk().overlay()->unit_id, "interstitial/1");

    sdk().dismiss_overlay(true);
    AdManager::ShowInterstitial();  // before the first has reloaded
    ASSERT_TRUE(sdk().overlay().has_value());
    // Unit 1 is still reloading because no answer was delivered since the close, and unit 2 gets
    // no fill, so the search falls through to unit 3.
    EXPECT_EQ(sdk().overlay()->unit_id, "interstitial/3");

    sdk().dismiss_overlay(true);
    deliver();
    EXPECT_TRUE(AdManager::arrayOfInititials[0]->IsLoaded());
    EXPECT_TRUE(AdManager::arrayOfInititials[2]->IsLoaded());
    EXPECT_EQ(AdManager::interstitial_requests(), 2);
}

TEST_F(AdManagerTest, TheRewardReachesOnlyACallerWhosePlayerWatchedToTheEnd) {
    start({{}, {}, {"rewarded/1"}});
    int rewards = 0;

    // Nothing loaded: no response at all.
    fail_always("rewarded/1");
    AdManager::ShowRewardBasedVideo([&rewards] { ++rewards; });
    AdManager::ShowRewardBasedVideo([&rewards] { ++rewards; });
    sdk().set_profile({});

    // Closed early: no reward, and the unit loads its next ad instead of staying empty.
    AdManager::ShowRewardBasedVideo([&rewards] { ++rewards; });
    ASSERT_TRUE(sdk().overlay().has_value());
    sdk().dismiss_overlay(false);
    deliver();
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(AdManager::isRewardedVideoAvailable());

    // Watched: the reward, once, and a fresh ad.
    AdManager::ShowRewardBasedVideo([&rewards] { ++rewards; });
    sdk().dismiss_overlay(true);
    deliver();
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(AdManager::isRewardedVideoAvailable());
    // The load at start-up, the reload after the early close and the reload after the watched ad.
    EXPECT_EQ(requests_for("rewarded/1").size(), 3U);
}

TEST_F(AdManagerTest, ARewardedAdThatFailsToShowPaysNothingAndRetries) {
    ads::SdkProfile profile;
    profile.units["rewarded/1"].show_failures = 1;
    sdk().set_profile(profile);
    start({{}, {}, {"rewarded/1"}});
    int rewards = 0;

    AdManager::ShowRewardBasedVideo([&rewards] { ++rewards; });
    deliver();
    EXPECT_FALSE(sdk().overlay().has_value());
    // A failed show counts like a failed load and schedules the same ten-second retry, which the
    // 10.1 seconds below let pass.
    EXPECT_EQ(AdManager::arrayOfRewardedVideo[0]->rewardedAdCounter, 1);
    advance(10.1);
    deliver();

    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(requests_for("rewarded/1").size(), 2U);
    EXPECT_TRUE(AdManager::isRewardedVideoAvailable());
}

TEST_F(AdManagerTest, SdkEventsReachTheGameOnlyOnTheMainThread) {
    add_manager(kOneOfEach);
    engine().step();
    sdk().settle();  // the SDK's thread has answered; the game has not heard it yet
    EXPECT_FALSE(AdManager::IsInitialized());
    // Hearing the initialization creates the units and sends their first requests, so the next
    // settle() has loads to answer.
    engine().step();
    EXPECT_TRUE(AdManager::IsInitialized());
    sdk().settle();
    EXPECT_FALSE(AdManager::isInterstitialAvailable());
    engine().step();
    EXPECT_TRUE(AdManager::isInterstitialAvailable());

    // Recording thread ids rather than a count shows both that the reward ran once and that it ran
    // on this thread, the one stepping the engine.
    std::vector<std::thread::id> reward_threads;
    AdManager::ShowRewardBasedVideo(
        [&reward_threads] { reward_threads.push_back(std::this_thread::get_id()); });
    sdk().dismiss_overlay(true);
    sdk().settle();
    EXPECT_THAT(reward_threads, IsEmpty());
    engine().step();
    EXPECT_THAT(reward_threads, ElementsAre(std::this_thread::get_id()));
}

// Banners.

TEST_F(AdManagerTest, WithNoBannersTheRulesDoNothingButTheDebugLine) {
    AdManager::IS_DEBUG_ALLOWED = true;
    start({{}, {"interstitial/1"}, {}});
    clear_log();

    AdManager::ShowBanner(BannerAdType::BANNER, BannerAdPosition::BOTTOM);
    AdManager::ShowBanner(BannerAdType::LEADERBOARD, engine::Vec2{1.0f, 2.0f});
    AdManager::ShowBanner(BannerAdType::LEADERBOARD, ads::AdSize::Leaderboard(), {});
    AdManager::HideBanner();
    AdManager::HideBanner(BannerAdType::BANNER);
    EXPECT_FALSE(AdManager::IsBannerAvailable(BannerAdType::BANNER));
    EXPECT_THAT(log_lines(), IsEmpty());

    AdManager::ShowBanner(BannerAdPosition::TOP);
    EXPECT_THAT(log_lines(), ElementsAre("[info] Not A single Banner Ad Loaded Yet!"));
    EXPECT_THAT(sdk().banners(), IsEmpty());
}

TEST_F(AdManagerTest, TwoEntriesOfOneTypeLeaveTheSecondToAvailabilityAlone) {
    fail_always("banner/first");
    start({{{BannerAdType::LEADERBOARD, "banner/first"},
            {BannerAdType::LEADERBOARD, "banner/second"}},
           {},
           {}});
    BannerObject& first = *AdManager::arrayOfBanners[0];
    BannerObject& second = *AdManager::arrayOfBanners[1];

    // Availability looks past the first entry of the type, so the loaded second one counts;
    // showing by type stops at the first entry, and that one has nothing loaded.
    EXPECT_TRUE(AdManager::IsBannerAvailable(BannerAdType::LEADERBOARD));
    AdManager::ShowBanner(BannerAdType::LEADERBOARD, engine::Vec2{10.0f, 20.0f});
    EXPECT_FALSE(first.IsShowing());
    EXPECT_FALSE(second.IsShowing());
    EXPECT_THAT(visible_banners(), IsEmpty());

    // Shown directly on the unit, since the typed show and hide stop at the first entry:
    // HideBanner with a type leaves this one up, and the untyped form hides it.
    second.Show(BannerAdPosition::BOTTOM);
    AdManager::HideBanner(BannerAdType::LEADERBOARD);
    EXPECT_TRUE(second.IsShowing());
    AdManager::HideBanner();
    EXPECT_FALSE(second.IsShowing());
}

TEST_F(AdManagerTest, AMissingTypeIsShownByTheFirstEdgeBannerWhoseEntryKeepsItsType) {
    start({{{BannerAdType::LEADERBOARD, "banner/lb"}, {BannerAdType::SMARTBANNER, "banner/smart"}},
           {},
           {}});

    // No entry has this type, so the smart banner is resized to stand in; the leaderboard ahead of
    // it in the list is passed over.
    AdManager::ShowBanner(BannerAdType::MEDIUM_RECTANGLE, BannerAdPosition::TOP);
    deliver();

    BannerObject& smart = *AdManager::arrayOfBanners[1];
    EXPECT_EQ(smart.selectedAdSize, ads::AdSize::MediumRectangle());
    EXPECT_EQ(requests_for("banner/smart").back().size, ads::AdSize::MediumRectangle());
    EXPECT_TRUE(smart.IsShowing());
    EXPECT_EQ(AdManager::arrayOfBannerID[1].bannerAdType, BannerAdType::SMARTBANNER);
    // Availability goes by the type in the entry, not by the size the unit now has.
    EXPECT_FALSE(AdManager::IsBannerAvailable(BannerAdType::MEDIUM_RECTANGLE));
    EXPECT_TRUE(AdManager::IsBannerAvailable(BannerAdType::SMARTBANNER));
}

TEST_F(AdManagerTest, ATypedShowOfAnUnloadedBannerRequestsItAndShowsItAtOnce) {
    fail_first("banner/b", 3);  // the two start-up requests and the first retry fail
    start({{{BannerAdType::BANNER, "banner/b"}}, {}, {}});
    BannerObject& unit = *AdManager::arrayOfBanners[0];
    ASSERT_FALSE(unit.IsLoaded());

    AdManager::ShowBanner(BannerAdType::BANNER, BannerAdPosition::BOTTOM);
    // The third request is sent inside ShowBanner itself, and its view is visible before the SDK
    // has answered.
    EXPECT_EQ(requests_for("banner/b").size(), 3U);
    ASSERT_EQ(visible_banners().size(), 1U);
    EXPECT_EQ(visible_banners()[0].placement.edge, ads::AdPosition::Bottom);
    deliver();

    // That request failed, so the empty view stays up until the retry replaces it, hidden.
    EXPECT_TRUE(unit.IsShowing());
    EXPECT_EQ(visible_banners().size(), 1U);
    // The failure streak of 3 ended with the request above, so this retry, the fourth load,
    // succeeds; being loaded does not make the unit show, and another ShowBanner is needed.
    advance(10.1);
    deliver();
    EXPECT_FALSE(unit.IsShowing());
    EXPECT_THAT(visible_banners(), IsEmpty());
    EXPECT_TRUE(unit.IsLoaded());

    AdManager::ShowBanner(BannerAdPosition::TOP);
    ASSERT_EQ(visible_banners().size(), 1U);
    EXPECT_EQ(visible_banners()[0].placement.edge, ads::AdPosition::Top);
}

TEST_F(AdManagerTest, APointShowWithASizeRequestsAfreshOnlyForANewSize) {
    start({{{BannerAdType::LEADERBOARD, "banner/lb"}}, {}, {}});
    const std::size_t at_start = requests_for("banner/lb").size();

    // The unit already has this size, so it is placed without a new load; the coordinates lose
    // their fraction, 276.9 becoming 276 and 630.2 becoming 630.
    AdManager::ShowBanner(BannerAdType::LEADERBOARD, ads::AdSize::Leaderboard(), {276.9f, 630.2f});
    EXPECT_EQ(requests_for("banner/lb").size(), at_start);
    ASSERT_EQ(visible_banners().size(), 1U);
    EXPECT_EQ(visible_banners()[0].placement, (ads::BannerPlacement{false, {}, 276, 630}));

    // A new size needs a new request, and the banner is up before it is answered. Cutting the
    // fraction goes towards zero, so -44.5 becomes -44, where rounding down would give -45.
    AdManager::ShowBanner(BannerAdType::LEADERBOARD, ads::AdSize::MediumRectangle(), {-44.5f, 0});
    EXPECT_EQ(requests_for("banner/lb").size(), at_start + 1);
    ASSERT_EQ(visible_banners().size(), 1U);
    EXPECT_EQ(visible_banners()[0].placement, (ads::BannerPlacement{false, {}, -44, 0}));
    EXPECT_FALSE(visible_banners()[0].loaded);
}

TEST_F(AdManagerTest, ABannerTheSdkClosesGoesAwayAndLoadsAgainHidden) {
    start({{{BannerAdType::BANNER, "banner/1"}}, {}, {}});
    ASSERT_EQ(visible_banners().size(), 1U);

    EXPECT_TRUE(sdk().close_banner(visible_banners()[0].view));
    deliver();

    EXPECT_THAT(visible_banners(), IsEmpty());
    // A single view remains, so the closed one was removed and not merely hidden beside its
    // replacement.
    ASSERT_EQ(sdk().banners().size(), 1U);
    EXPECT_TRUE(sdk().banners()[0].loaded);
    EXPECT_FALSE(AdManager::arrayOfBanners[0]->IsShowing());
    EXPECT_TRUE(AdManager::arrayOfBanners[0]->IsLoaded());
}

TEST_F(AdManagerTest, AnUnvalidatedEmptyIdentifierGoesToTheSdkAsItIs) {
    start({{}, {""}, {}});
    EXPECT_EQ(requests_for("").size(), 1U);
    EXPECT_THAT(sdk().requests(), Not(IsEmpty()));
}

}  // namespace
}  // namespace sortie::services
