#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ad_types.hpp"

namespace sortie::ads {

namespace detail {
struct SdkCore;
struct AdObjectState;
}  // namespace detail

enum class Format { banner, interstitial, rewarded };

[[nodiscard]] std::string_view format_name(Format format);

/// One load the SDK was asked for, as it was asked.
struct RequestRecord {
    Format format = Format::banner;
    std::string unit_id;
    AdRequest request;
    /// Banners only.
    std::optional<AdSize> size;
    /// The serial of the ad object that asked.
    std::uint64_t object = 0;
};

/// A banner view that has not been destroyed.
struct BannerSnapshot {
    std::uint64_t view = 0;
    std::string unit_id;
    AdSize size;
    bool loaded = false;
    bool visible = false;
    BannerPlacement placement;
};

/// The full-screen or rewarded ad on screen.
struct OverlaySnapshot {
    std::uint64_t object = 0;
    Format format = Format::interstitial;
    std::string unit_id;
};

/// Runs one SDK event. The SDK calls it on its own thread; the game passes each event on to
/// whichever thread it handles events on. Without one, events run on the SDK's thread.
using EventDispatcher = std::function<void(std::function<void()>)>;

/// The simulated advertising SDK: it keeps its ad objects' state, decides fill and latency from its
/// profile, and delivers every event from its own thread through the event dispatcher. An event
/// changes its object's state (the loaded mark) when the dispatcher runs it, just before the
/// object's handler, so handler and state always agree.
class Sdk {
  public:
    explicit Sdk(SdkProfile profile = {});
    ~Sdk();
    Sdk(const Sdk&) = delete;
    Sdk& operator=(const Sdk&) = delete;

    /// The process's SDK, made on first use; a fresh one after each engine reset.
    static Sdk& current();

    void set_profile(SdkProfile profile);
    [[nodiscard]] SdkProfile profile() const;
    void set_event_dispatcher(EventDispatcher dispatcher);

    // Start-up.
    void SetRequestConfiguration(const RequestConfiguration& configuration);
    [[nodiscard]] RequestConfiguration GetRequestConfiguration() const;
    /// Consent for personalised ads, as the first mediation adapter takes it.
    void SetFirstAdapterConsent(bool consent);
    /// Tells the second mediation adapter to use data for non-behavioural ads only.
    void SetSecondAdapterNonBehavioural();
    /// Reports completion once per call, after the profile's initialisation time.
    void Initialize(std::function<void(const InitializationStatus&)> on_complete);

    // What has been asked of the SDK.
    [[nodiscard]] std::optional<bool> first_adapter_consent() const;
    [[nodiscard]] bool second_adapter_non_behavioural() const;
    [[nodiscard]] int initialize_calls() const;
    /// The latest kKeptRequests loads asked for, oldest first.
    [[nodiscard]] std::vector<RequestRecord> requests() const;
    static constexpr std::size_t kKeptRequests = 64;
    [[nodiscard]] std::vector<BannerSnapshot> banners() const;
    [[nodiscard]] std::optional<OverlaySnapshot> overlay() const;

    // The player's side of an ad.
    /// Closes the full-screen or rewarded ad on screen; a rewarded ad watched to the end earns its
    /// reward first. False when nothing is on screen.
    bool dismiss_overlay(bool watched_to_end);
    /// The player closes a banner's expanded ad. False for a view that is gone.
    bool close_banner(std::uint64_t view);

    /// Waits until every event due so far, and every event still to come from work already asked
    /// for, has been handed to the dispatcher.
    void settle();

  private:
    friend class AdObject;

    std::shared_ptr<detail::SdkCore> core_;
};

/// What every ad object shares: its handle on the SDK, its state there, the load and the events
/// every format sends. Only the formats below are made; the base is never held on its own.
class AdObject {
  public:
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    void OnAdLoaded(std::function<void()> handler);
    void OnAdFailedToLoad(std::function<void(const AdErrorEventArgs&)> handler);
    void OnAdClosed(std::function<void()> handler);

    void LoadAd(const AdRequest& request);
    /// Drops the object; it sends no further events.
    void Destroy();

    [[nodiscard]] std::uint64_t serial() const;

  protected:
    AdObject(Sdk& sdk, Format format, std::string unit_id);
    ~AdObject();

    std::shared_ptr<detail::SdkCore> core_;
    std::shared_ptr<detail::AdObjectState> state_;
};

/// A banner view. Starts hidden; shown, moved, hidden and destroyed by the game.
class BannerView : public AdObject {
  public:
    BannerView(Sdk& sdk, std::string unit_id, AdSize size, AdPosition position);

    void Show();
    void Hide();
    void SetPosition(AdPosition position);
    void SetPosition(int x, int y);

    [[nodiscard]] bool IsVisible() const;
    [[nodiscard]] BannerPlacement placement() const;
};

/// An ad that covers the screen until closed. Its loaded mark is set by the loaded event and
/// cleared when it is shown.
class FullScreenAd : public AdObject {
  public:
    void OnAdFailedToShow(std::function<void(const AdErrorEventArgs&)> handler);

    [[nodiscard]] bool IsLoaded() const;
    void Show();

  protected:
    using AdObject::AdObject;
};

/// A full-screen ad.
class InterstitialAd : public FullScreenAd {
  public:
    InterstitialAd(Sdk& sdk, std::string unit_id);
};

/// A rewarded ad: like a full-screen ad, and it reports the reward when watched to the end.
class RewardedAd : public FullScreenAd {
  public:
    RewardedAd(Sdk& sdk, std::string unit_id);

    void OnUserEarnedReward(std::function<void(const Reward&)> handler);
};

}  // namespace sortie::ads
