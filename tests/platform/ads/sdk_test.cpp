/*
 * Drives the ad SDK through loading, showing and dismissing, and checks the events that ad objects
 * send back. An SdkProfile fixes fill rates, load times, adapters and the random seed, so that
 * outcomes can be predicted. Loading is asynchronous, which is why tests call settle() before they
 * look at events or marks. Full-screen ads share a single overlay that dismiss_overlay() closes in
 * the user's place, while banners are listed separately. Handlers capture local logs by reference,
 * so a log is declared before the ad that writes to it and outlives that ad.
 */
#include "platform/ads/sdk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fresh_engine.hpp"

namespace sortie::ads {
namespace {

using ::testing::ElementsAre;

/// Collects events in arrival order from whatever thread they come on.
class EventLog {
  public:
    // Both lists grow under one lock, so entry i of threads_ belongs to entry i of events_.
    void add(std::string event) {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can go through it while further events
    // arrive.
    std::vector<std::string> events() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::thread::id> threads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

  private:
    // Mutable because the const getters have to lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

// Works for any ad type that offers these four events. The handlers keep a reference to the log,
// which must therefore live as long as they can be called.
template <class Ad>
void subscribe_full_screen(Ad& ad, EventLog& log) {
    ad.OnAdLoaded([&log] { log.add("loaded"); });
    ad.OnAdFailedToLoad(
        [&log](const AdErrorEventArgs& args) { log.add("failed to load: " + args.error.message); });
    ad.OnAdClosed([&log] { log.add("closed"); });
    ad.OnAdFailedToShow(
        [&log](const AdErrorEventArgs& args) { log.add("failed to show: " + args.error.message); });
}

class SdkTest : public testing::FreshEngineTest {};

TEST_F(SdkTest, EventsComeFromTheSdkThreadAndFollowTheFailureStreak) {
    SdkProfile profile;
    // With these values the unit fails its first two loads and fills the third, as the expected
    // events show.
    profile.units["unit/a"] = UnitProfile{1.0, 2, 0};
    Sdk sdk(profile);
    EventLog log;
    InterstitialAd ad(sdk, "unit/a");
    subscribe_full_screen(ad, log);

    for (int load = 0; load < 3; ++load) {
        ad.LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
        // Waits for each answer before loading again; a newer load on the same object can make it
        // drop an older answer, as the banner test below shows.
        sdk.settle();
    }

    EXPECT_THAT(log.events(),
                ElementsAre("failed to load: No fill.", "failed to load: No fill.", "loaded"));
    // Handlers run on a thread other than the test's, which is why EventLog needs its lock.
    for (const std::thread::id thread : log.threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(ad.IsLoaded());
    ASSERT_EQ(sdk.requests().size(), 3U);
    EXPECT_EQ(sdk.requests()[0].request.extra("npa"), "1");
    EXPECT_EQ(sdk.requests()[0].format, Format::interstitial);
}

// A long session asks for thousands of loads: only the latest are kept, while every response still
// gets its own number.
TEST_F(SdkTest, KeepsTheLatestRequestsAndNumbersEveryResponse) {
    SdkProfile profile;
    // A fill rate of 0 makes every load fail, and each failure carries the response text that is
    // checked at the end.
    profile.units["unit/a"] = UnitProfile{0.0, 0, 0};
    Sdk sdk(profile);
    InterstitialAd ad(sdk, "unit/a");
    std::string last_response;
    // The string is written from the handler and read by the test only after the last settle() has
    // returned.
    ad.OnAdFailedToLoad([&last_response](const AdErrorEventArgs& args) {
        last_response = args.error.response_info;
    });
    // Loads are numbered from 0, so 36 more than the SDK keeps pushes out numbers 0 to 35. The
    // oldest record kept is then 36 and the newest is loads - 1, whereas responses count from 1
    // and end at loads itself.
    const int loads = static_cast<int>(Sdk::kKeptRequests) + 36;
    for (int load = 0; load < loads; ++load) {
        ad.LoadAd(AdRequest::Builder().AddExtra("n", std::to_string(load)).Build());
        sdk.settle();
    }

    const std::vector<RequestRecord> kept = sdk.requests();
    ASSERT_EQ(kept.size(), Sdk::kKeptRequests);
    EXPECT_EQ(kept.front().request.extra("n"), "36");
    EXPECT_EQ(kept.back().request.extra("n"), std::to_string(loads - 1));
    EXPECT_EQ(last_response, "Response ID: " + std::to_string(loads) + ", unit: unit/a");
}

TEST_F(SdkTest, TheLoadedMarkChangesOnlyWhenTheDispatchedEventRuns) {
    Sdk sdk;
    std::mutex mutex;
    std::vector<std::function<void()>> held;
    // The dispatcher stores events instead of running them, so the test can look at the moment
    // between the arrival of an answer and its handling. It locks because it may be called from
    // the SDK's thread.
    sdk.set_event_dispatcher([&](std::function<void()> event) {
        const std::lock_guard lock(mutex);
        held.push_back(std::move(event));
    });
    EventLog log;
    RewardedAd ad(sdk, "unit/r");
    // Reads the mark from inside the handler: it has to be set by the time the handler runs, or a
    // handler that shows the ad at once would be refused.
    ad.OnAdLoaded([&] { log.add(ad.IsLoaded() ? "loaded, marked" : "loaded, not marked"); });

    ad.LoadAd(AdRequest());
    sdk.settle();
    // The answer has arrived, but its event has not run, so the ad must not count as loaded yet.
    EXPECT_FALSE(ad.IsLoaded());
    ASSERT_EQ(held.size(), 1U);
    held.front()();

    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_THAT(log.events(), ElementsAre("loaded, marked"));
}

TEST_F(SdkTest, ShowingClearsTheMarkAndTheRewardComesBeforeTheClose) {
    Sdk sdk;
    EventLog log;
    RewardedAd ad(sdk, "unit/r");
    ad.OnAdClosed([&log] { log.add("closed"); });
    ad.OnUserEarnedReward([&log](const Reward& reward) {
        log.add("reward " + std::to_string(reward.amount) + " " + reward.type);
    });
    ad.OnAdFailedToShow(
        [&log](const AdErrorEventArgs& args) { log.add("failed to show: " + args.error.message); });

    ad.Show();  // nothing loaded yet
    ad.LoadAd(AdRequest());
    sdk.settle();
    ad.Show();
    // The mark goes as soon as the ad is shown, not when it is closed, so one load cannot be shown
    // twice.
    EXPECT_FALSE(ad.IsLoaded());
    ASSERT_TRUE(sdk.overlay().has_value());
    EXPECT_EQ(sdk.overlay()->unit_id, "unit/r");
    // Passing true means the ad was watched to the end and earns the reward. The second call finds
    // no overlay, returns false and must not add a second reward or close.
    EXPECT_TRUE(sdk.dismiss_overlay(true));
    EXPECT_FALSE(sdk.dismiss_overlay(true));
    sdk.settle();

    // No handler was set for loading, so a successful load leaves no entry. The reward has to come
    // before the close, so that a close handler can already know whether it was earned.
    EXPECT_THAT(log.events(),
                ElementsAre("failed to show: The ad is not loaded.", "reward 10 coins", "closed"));
}

TEST_F(SdkTest, ClosingEarlyEarnsNothingAndASecondAdCannotCoverTheFirst) {
    Sdk sdk;
    EventLog first_log;
    EventLog second_log;
    RewardedAd first(sdk, "unit/1");
    InterstitialAd second(sdk, "unit/2");
    first.OnAdClosed([&] { first_log.add("closed"); });
    first.OnUserEarnedReward([&](const Reward&) { first_log.add("reward"); });
    subscribe_full_screen(second, second_log);
    first.LoadAd(AdRequest());
    second.LoadAd(AdRequest());
    sdk.settle();

    first.Show();
    // The first ad still holds the overlay, so this call is refused. The refusal must not use up
    // the ad: it stays loaded and can be shown later.
    second.Show();
    // Passing false closes the ad before its end, so only the close event may follow.
    sdk.dismiss_overlay(false);
    sdk.settle();

    EXPECT_THAT(first_log.events(), ElementsAre("closed"));
    EXPECT_THAT(second_log.events(),
                ElementsAre("loaded", "failed to show: Another ad is on screen."));
    EXPECT_TRUE(second.IsLoaded());
}

TEST_F(SdkTest, DestroyedOrReloadedObjectsDropTheirOlderAnswers) {
    SdkProfile profile;
    // Equal limits make every load take 30 ms, which leaves time for the second load and the
    // Destroy() below to overtake answers still on their way.
    profile.load_time_min = profile.load_time_max = std::chrono::milliseconds(30);
    Sdk sdk(profile);
    EventLog log;
    BannerView destroyed(sdk, "unit/b", AdSize::Banner(), AdPosition::Top);
    destroyed.OnAdLoaded([&log] { log.add("destroyed view loaded"); });
    BannerView reloaded(sdk, "unit/b", AdSize::Leaderboard(), AdPosition::Top);
    reloaded.OnAdLoaded([&log] { log.add("reloaded view loaded"); });

    destroyed.LoadAd(AdRequest());
    reloaded.LoadAd(AdRequest());
    // Replaces the load started just before it, so two calls must lead to one event only.
    reloaded.LoadAd(AdRequest());
    destroyed.Destroy();
    sdk.settle();

    EXPECT_THAT(log.events(), ElementsAre("reloaded view loaded"));
    EXPECT_FALSE(sdk.close_banner(destroyed.serial()));
    // The two views differ in size, which shows that the remaining banner is the reloaded one.
    ASSERT_EQ(sdk.banners().size(), 1U);
    EXPECT_EQ(sdk.banners()[0].size, AdSize::Leaderboard());
    EXPECT_TRUE(sdk.banners()[0].loaded);
}

TEST_F(SdkTest, BannerViewsStartHiddenAndKeepTheirPlacement) {
    Sdk sdk;
    BannerView view(sdk, "unit/b", AdSize::MediumRectangle(), AdPosition::Top);
    EXPECT_FALSE(view.IsVisible());
    view.SetPosition(AdPosition::Bottom);
    view.Show();
    EXPECT_TRUE(view.IsVisible());
    // The first member is true for a preset position, and the two offsets are then 0.
    EXPECT_EQ(view.placement(), (BannerPlacement{true, AdPosition::Bottom, 0, 0}));
    view.SetPosition(-44, 630);
    // Offsets turn the first member to false and set the position back to Top, so Bottom is not
    // carried along. The negative x must be kept and not clamped to 0.
    EXPECT_EQ(view.placement(), (BannerPlacement{false, AdPosition::Top, -44, 630}));
    view.Hide();
    EXPECT_FALSE(view.IsVisible());
}

TEST_F(SdkTest, TheSameSeedGivesTheSameFill) {
    // Each call builds a new Sdk, so the draws start again from the seed and nothing carries over
    // between calls.
    const auto outcomes = [](std::uint64_t seed) {
        SdkProfile profile;
        profile.seed = seed;
        profile.units_by_default.fill_rate = 0.5;
        Sdk sdk(profile);
        std::vector<std::unique_ptr<InterstitialAd>> ads;
        for (int i = 0; i < 40; ++i) {
            ads.push_back(std::make_unique<InterstitialAd>(sdk, "unit/" + std::to_string(i)));
            ads.back()->LoadAd(AdRequest());
        }
        sdk.settle();
        std::string pattern;
        for (const auto& ad : ads) {
            pattern += ad->IsLoaded() ? '1' : '0';
        }
        return pattern;
    };

    // Equality alone would also hold if every ad filled or none did. The last two checks rule that
    // out by asking for at least one 1 and one 0 in the pattern.
    EXPECT_EQ(outcomes(7), outcomes(7));
    EXPECT_NE(outcomes(7), outcomes(8));
    EXPECT_NE(outcomes(7).find('1'), std::string::npos);
    EXPECT_NE(outcomes(7).find('0'), std::string::npos);
}

TEST_F(SdkTest, EachInitializeCallReportsTheAdaptersOnce) {
    SdkProfile profile;
    profile.adapters = {{"Meridian", true, ""}, {"Lattice", false, "timeout"}};
    Sdk sdk(profile);
    EventLog log;
    const auto report = [&log](const InitializationStatus& status) {
        std::string line;
        for (const AdapterStatus& adapter : status) {
            line += adapter.name + (adapter.ready ? "+" : "-");
        }
        log.add(line);
    };
    sdk.SetRequestConfiguration({.same_app_key_enabled = true});
    sdk.SetFirstAdapterConsent(false);
    // Two calls in a row, with no wait between them, must give two complete reports and not one
    // shared or merged report.
    sdk.Initialize(report);
    sdk.Initialize(report);
    sdk.settle();

    EXPECT_THAT(log.events(), ElementsAre("Meridian+Lattice-", "Meridian+Lattice-"));
    EXPECT_EQ(sdk.initialize_calls(), 2);
    EXPECT_TRUE(sdk.GetRequestConfiguration().same_app_key_enabled);
    EXPECT_EQ(sdk.first_adapter_consent(), false);
    // Only the first adapter's consent was set, so the second adapter's flag must remain false.
    EXPECT_FALSE(sdk.second_adapter_non_behavioural());
}

}  // namespace
}  // namespace sortie::ads
