/*
 * Runs the game's ads from class-wide lists: configured ids are copied in when the first manager
 * object is created, and one unit per id is built once the SDK reports that it has started. Calls
 * that show or hide an ad first start the SDK if needed, then look for a fitting unit and hand the
 * work to it. Between the start and the report the unit lists are empty, so such a call can find
 * nothing to act on. The consent preference is read at the start and passed to the SDK before it
 * initializes.
 */
#include "services/ad_manager.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "core/pref_keys.hpp"
#include "platform/engine/device.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {

engine::Ref<AdManager> AdManager::instance;
bool AdManager::IS_DEBUG_ALLOWED = false;
bool AdManager::isAdInit = false;
std::vector<BannerData> AdManager::arrayOfBannerID;
std::vector<std::string> AdManager::arrayOfInterstitialID;
std::vector<std::string> AdManager::arrayOfRewardedVideoID;
// Runs parallel to arrayOfBannerID: unit i belongs to entry i. It stays empty until start-up
// completes, so an index found among the entries must be checked against this list's size before
// use.
std::vector<std::shared_ptr<BannerObject>> AdManager::arrayOfBanners;
std::vector<std::shared_ptr<InterstitialObject>> AdManager::arrayOfInititials;
std::vector<std::shared_ptr<RewardedVideoObject>> AdManager::arrayOfRewardedVideo;

namespace {

int interstitials_requested = 0;
/// Whether the running SDK hands its events to the running engine's main thread yet.
bool sdk_bound = false;

// The constant exists so that the registration runs during static initialization. Clearing
// sdk_bound matters as much as clearing the lists: the next advertising_sdk() call then attaches
// the SDK to the new engine's main thread instead of keeping the old queue.
const bool registered = engine::Engine::register_class_wide_reset([] {
    interstitials_requested = 0;
    sdk_bound = false;
    AdManager::instance.reset();
    AdManager::IS_DEBUG_ALLOWED = false;
    AdManager::isAdInit = false;
    AdManager::arrayOfBannerID.clear();
    AdManager::arrayOfInterstitialID.clear();
    AdManager::arrayOfRewardedVideoID.clear();
    AdManager::arrayOfBanners.clear();
    AdManager::arrayOfInititials.clear();
    AdManager::arrayOfRewardedVideo.clear();
});

/// Index of the first banner entry that `matches`.
template <class Match>
std::optional<std::size_t> first_entry(Match matches) {
    // The first match wins, so with several entries of one type only the lowest index is ever
    // returned.
    for (std::size_t i = 0; i < AdManager::arrayOfBannerID.size(); ++i) {
        if (matches(AdManager::arrayOfBannerID[i].bannerAdType)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> first_of_type(BannerAdType type) {
    return first_entry([type](BannerAdType entry) { return entry == type; });
}

std::optional<std::size_t> first_edge_banner() {
    return first_entry(is_edge_banner);
}

/// The unit of banner entry `index`; none until start-up has made it.
BannerObject* banner_unit(std::optional<std::size_t> index) {
    if (!index || *index >= AdManager::arrayOfBanners.size()) {
        return nullptr;
    }
    return AdManager::arrayOfBanners[*index].get();
}

// Starts the SDK but does not wait for it: isAdInit turns true only in OnInitializationComplete,
// so callers must still cope with missing units afterwards.
void initialize_if_needed() {
    if (!AdManager::isAdInit) {
        AdManager::Initialize();
    }
}

}  // namespace

ads::Sdk& advertising_sdk() {
    ads::Sdk& sdk = ads::Sdk::current();
    // The dispatcher holds the queue weakly, so the SDK does not keep it alive past its engine; an
    // event that arrives after the queue is gone is dropped.
    if (!sdk_bound) {
        // The SDK speaks from its own thread; the game only ever hears it on the main thread.
        sdk.set_event_dispatcher([queue = std::weak_ptr(engine::Engine::current().main_thread())](
                                     std::function<void()> event) {
            if (const auto main_thread = queue.lock(); main_thread != nullptr) {
                main_thread->post(std::move(event));
            }
        });
        sdk_bound = true;
    }
    return sdk;
}

void BannerData::describe(engine::Fields& fields) {
    fields("bannerAdType", bannerAdType);
    fields("bannerId", bannerId);
}

void AdManager::describe(engine::Fields& fields) {
    fields("isAutoInitialize", isAutoInitialize);
    fields("android_AppID", android_AppID);
    fields("Android_arrayOfBannerID", Android_arrayOfBannerID);
    fields("Android_arrayOfInterstitialID", Android_arrayOfInterstitialID);
    fields("Android_arrayOfRewardedVideoID", Android_arrayOfRewardedVideoID);
    fields("iOS_AppID", iOS_AppID);
    fields("iOS_arrayOfBannerID", iOS_arrayOfBannerID);
    fields("iOS_arrayOfInterstitialID", iOS_arrayOfInterstitialID);
    fields("iOS_arrayOfRewardedVideoID", iOS_arrayOfRewardedVideoID);
}

void AdManager::on_create() {
    // A second manager, for example from a scene loaded again, removes its own object and leaves
    // before it can overwrite the id lists of the first.
    if (instance) {
        engine::Engine::current().destroy(object());
        return;
    }
    instance = this;
    object().keep_across_loads();
    arrayOfBannerID = Android_arrayOfBannerID;
    arrayOfInterstitialID = Android_arrayOfInterstitialID;
    arrayOfRewardedVideoID = Android_arrayOfRewardedVideoID;
}

void AdManager::on_start() {
    engine::Screen::set_sleep_timeout(engine::ScreenFacts::kNeverSleep);
    engine::Application::set_target_frame_rate(engine::Screen::refresh_rate());
    // With isAutoInitialize off, the SDK starts at the first call that goes through
    // initialize_if_needed.
    if (isAutoInitialize) {
        Initialize();
    }
}

void AdManager::Initialize() {
    if (isAdInit) {
        return;
    }
    ads::Sdk& sdk = advertising_sdk();
    sdk.SetRequestConfiguration({.same_app_key_enabled = true});
    // Consent goes to the adapters before sdk.Initialize, and a refusal also sets the second
    // adapter to non-behavioural. SetGDPRConsent only writes the preference, so it does not by
    // itself change what was passed here.
    if (IsGDPRConsentGiven()) {
        sdk.SetFirstAdapterConsent(true);
    } else {
        sdk.SetFirstAdapterConsent(false);
        sdk.SetSecondAdapterNonBehavioural();
    }
    sdk.Initialize(&AdManager::OnInitializationComplete);
}

void AdManager::OnInitializationComplete(const ads::InitializationStatus& status) {
    // Initialize may have been called again while the SDK was starting, and each call brings a
    // report: only the first may make the units, or every ad would be loaded twice.
    if (isAdInit) {
        return;
    }
    // Set before the ShowBanner call below, which goes through initialize_if_needed and would
    // otherwise start the SDK again from inside its own report.
    isAdInit = true;
    for (const ads::AdapterStatus& adapter : status) {
        ad_debug_log("Adapter: " + adapter.name +
                     (adapter.ready ? " is initialized." : " not ready."));
    }
    SetupBanners();
    RequestInterstitialAds();
    RequestRewardBasedVideoAds();
    ad_debug_log("The advertising SDK is initialized.");
    // The units were requested only a moment ago, so this overload suits: it passes type and
    // position on even when the unit is not loaded yet.
    ShowBanner(BannerAdType::BANNER, BannerAdPosition::TOP);
}

void AdManager::SetupBanners() {
    // Exactly one unit is appended per entry, in entry order, which keeps the indexes of both
    // lists equal. Skipping an entry would shift every later unit to the wrong type.
    for (const BannerData& entry : arrayOfBannerID) {
        auto unit = std::make_shared<BannerObject>();
        unit->advertisementID = entry.bannerId;
        unit->ChangeBannerAdType(entry.bannerAdType);
        unit->RequestBanner();
        arrayOfBanners.push_back(std::move(unit));
    }
}

void AdManager::RequestInterstitialAds() {
    for (const std::string& identifier : arrayOfInterstitialID) {
        auto unit = std::make_shared<InterstitialObject>();
        unit->SetAdvertisementIDTo(identifier);
        unit->RequestInterstitial();
        arrayOfInititials.push_back(std::move(unit));
    }
}

void AdManager::RequestRewardBasedVideoAds() {
    for (const std::string& identifier : arrayOfRewardedVideoID) {
        auto unit = std::make_shared<RewardedVideoObject>();
        unit->SetAdvertisementIDTo(identifier);
        unit->RequestRewardBasedVideo();
        arrayOfRewardedVideo.push_back(std::move(unit));
    }
}

bool AdManager::IsGDPRConsentGiven() {
    // Only a stored 1 counts as consent; any other number is a refusal, and a missing key answers
    // with kGDPRDefault.
    return engine::preferences().get_int(core::kGDPR, core::kGDPRDefault) == 1;
}

void AdManager::SetGDPRConsent(bool consent) {
    engine::preferences().set_int(core::kGDPR, consent ? 1 : 0);
}

void AdManager::ShowBanner(BannerAdPosition position) {
    initialize_if_needed();
    const std::optional<std::size_t> entry = first_edge_banner();
    if (!entry) {
        ad_debug_log("Not A single Banner Ad Loaded Yet!");
        return;
    }
    // Only the first edge entry is tried: if its unit is not loaded, nothing is shown, and no
    // later entry is looked at.
    if (BannerObject* unit = banner_unit(entry); unit != nullptr && unit->IsLoaded()) {
        unit->Show(position);
    }
}

void AdManager::ShowBanner(BannerAdType type, BannerAdPosition position) {
    initialize_if_needed();
    if (arrayOfBannerID.empty()) {
        return;
    }
    // A configured type is settled in this block, even when its unit does not exist yet; the
    // fallback below is only for types without an entry.
    if (const std::optional<std::size_t> entry = first_of_type(type)) {
        BannerObject* unit = banner_unit(entry);
        if (unit == nullptr) {
            return;
        }
        if (unit->IsLoaded()) {
            unit->Show(position);
        } else {
            unit->Show(type, position);
        }
        return;
    }
    // No unit of that type: the first edge banner's unit takes the type over; its entry keeps the
    // type it was configured with.
    if (BannerObject* unit = banner_unit(first_edge_banner()); unit != nullptr) {
        unit->Show(type, position);
    }
}

void AdManager::ShowBanner(BannerAdType type, engine::Vec2 point) {
    initialize_if_needed();
    if (BannerObject* unit = banner_unit(first_of_type(type));
        unit != nullptr && unit->IsLoaded()) {
        unit->Show(point);
    }
}

void AdManager::ShowBanner(BannerAdType type, const ads::AdSize& size, engine::Vec2 point) {
    initialize_if_needed();
    // Unlike the overload without a size, this one does not ask for a loaded unit.
    if (BannerObject* unit = banner_unit(first_of_type(type)); unit != nullptr) {
        unit->Show(size, point);
    }
}

void AdManager::HideBanner() {
    initialize_if_needed();
    for (const auto& unit : arrayOfBanners) {
        if (unit->IsShowing()) {
            unit->Hide();
        }
    }
}

void AdManager::HideBanner(BannerAdType type) {
    initialize_if_needed();
    if (BannerObject* unit = banner_unit(first_of_type(type));
        unit != nullptr && unit->IsShowing()) {
        unit->Hide();
    }
}

bool AdManager::IsBannerAvailable(BannerAdType type) {
    initialize_if_needed();
    // Looks at every entry of the type, not just the first: if entries 0 and 2 have it and only
    // unit 2 is loaded, the answer is true.
    for (std::size_t i = 0; i < arrayOfBannerID.size(); ++i) {
        if (arrayOfBannerID[i].bannerAdType != type) {
            continue;
        }
        if (const BannerObject* unit = banner_unit(i); unit != nullptr && unit->IsLoaded()) {
            return true;
        }
    }
    return false;
}

// Does not start the SDK, unlike IsBannerAvailable; before start-up completes the list is empty
// and the answer is false.
bool AdManager::isInterstitialAvailable() {
    for (const auto& unit : arrayOfInititials) {
        if (unit->IsLoaded()) {
            return true;
        }
    }
    return false;
}

void AdManager::ShowInterstitial() {
    // Counted before looking for a unit, so three calls with one ad loaded still add 3.
    ++interstitials_requested;
    initialize_if_needed();
    for (const auto& unit : arrayOfInititials) {
        if (unit->IsLoaded()) {
            unit->Show();
            return;
        }
    }
    ad_debug_log("Not A single Interstitial Ad Loaded Yet!");
}

bool AdManager::isRewardedVideoAvailable() {
    for (const auto& unit : arrayOfRewardedVideo) {
        if (unit->IsLoaded()) {
            return true;
        }
    }
    return false;
}

void AdManager::ShowRewardBasedVideo(std::function<void()> onReward) {
    initialize_if_needed();
    for (const auto& unit : arrayOfRewardedVideo) {
        if (unit->IsLoaded()) {
            // The callback is moved into the one unit that shows, so the loop must end here. When
            // no unit is loaded, it is dropped without being called.
            unit->Show(std::move(onReward));
            return;
        }
    }
    ad_debug_log("Not A single rewarded video Ad Loaded Yet!");
}

void AdManager::CallAfterDelay(std::function<void()> callback, std::int32_t seconds) {
    // The lambda is mutable so that the callback can be moved out of it, which means it can make a
    // working sequence only once.
    start_sequence([this, callback = std::move(callback), seconds]() mutable {
        return callAfter(std::move(callback), seconds);
    });
}

// Takes the callback by value so that the coroutine's frame owns it during the wait; a reference
// could dangle by the time it resumes.
engine::Sequence AdManager::callAfter(std::function<void()> callback, std::int32_t seconds) {
    co_await engine::wait::scaled_seconds(seconds);
    // Calling an empty std::function would throw, so an empty callback just ends the sequence.
    if (callback) {
        callback();
    }
}

int AdManager::interstitial_requests() {
    return interstitials_requested;
}

}  // namespace sortie::services
