#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sortie::ads {

/// A banner size in density-independent pixels. Smart and anchored adaptive sizes leave part of
/// the choice to the SDK.
struct AdSize {
    /// Width value meaning "the whole screen width".
    static constexpr int kFullWidth = -1;

    enum class Kind { fixed, smart, anchored_adaptive };

    Kind kind = Kind::fixed;
    int width = 0;
    /// 0 where the SDK chooses the height.
    int height = 0;

    static constexpr AdSize Banner() { return {Kind::fixed, 320, 50}; }
    static constexpr AdSize SmartBanner() { return {Kind::smart, kFullWidth, 0}; }
    static constexpr AdSize MediumRectangle() { return {Kind::fixed, 300, 250}; }
    static constexpr AdSize Leaderboard() { return {Kind::fixed, 728, 90}; }
    /// Anchored to a screen edge in the current orientation; `width` may be kFullWidth.
    static constexpr AdSize AnchoredAdaptive(int width) {
        return {Kind::anchored_adaptive, width, 0};
    }

    friend bool operator==(const AdSize&, const AdSize&) = default;
};

[[nodiscard]] std::string to_string(const AdSize& size);

/// One ad request: string extras in the order they were added.
class AdRequest {
  public:
    class Builder {
      public:
        Builder& AddExtra(std::string key, std::string value) {
            extras_.emplace_back(std::move(key), std::move(value));
            return *this;
        }
        [[nodiscard]] AdRequest Build() const { return AdRequest(extras_); }

      private:
        std::vector<std::pair<std::string, std::string>> extras_;
    };

    AdRequest() = default;

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& extras() const {
        return extras_;
    }
    [[nodiscard]] std::optional<std::string> extra(std::string_view key) const;

    friend bool operator==(const AdRequest&, const AdRequest&) = default;

  private:
    explicit AdRequest(std::vector<std::pair<std::string, std::string>> extras)
        : extras_(std::move(extras)) {}

    std::vector<std::pair<std::string, std::string>> extras_;
};

/// Settings that apply to every request the SDK makes.
struct RequestConfiguration {
    /// Lets the mediation networks share one application key across ad units.
    bool same_app_key_enabled = false;

    friend bool operator==(const RequestConfiguration&, const RequestConfiguration&) = default;
};

/// How one mediation adapter came up, in the SDK's completion report.
struct AdapterStatus {
    std::string name;
    bool ready = false;
    std::string description;

    friend bool operator==(const AdapterStatus&, const AdapterStatus&) = default;
};

using InitializationStatus = std::vector<AdapterStatus>;

/// Why a load or a show failed.
struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    /// What the SDK knows about the response that failed.
    std::string response_info;

    [[nodiscard]] std::string to_string() const;
};

struct AdErrorEventArgs {
    AdError error;

    [[nodiscard]] std::string to_string() const;
};

struct Reward {
    std::int64_t amount = 0;
    std::string type;
};

enum class AdPosition { Top, Bottom };

/// Where a banner view sits: at an edge, or with its top-left corner at a point (dp from the
/// screen's top-left corner).
struct BannerPlacement {
    bool at_edge = true;
    AdPosition edge = AdPosition::Top;
    int x = 0;
    int y = 0;

    friend bool operator==(const BannerPlacement&, const BannerPlacement&) = default;
};

/// How one ad unit behaves, overriding the profile's defaults.
struct UnitProfile {
    /// Chance that a load after the failure streak fills.
    double fill_rate = 1.0;
    /// The first this-many loads of the unit fail.
    int failure_streak = 0;
    /// The first this-many shows of the unit fail to show.
    int show_failures = 0;
};

/// Everything that decides how the simulated SDK behaves. The same profile and the same calls give
/// the same outcomes.
struct SdkProfile {
    std::uint64_t seed = 1;
    UnitProfile units_by_default;
    std::map<std::string, UnitProfile, std::less<>> units;
    /// Each load takes a uniform time in [load_time_min, load_time_max] of wall-clock time.
    std::chrono::milliseconds load_time_min{0};
    std::chrono::milliseconds load_time_max{0};
    std::chrono::milliseconds initialization_time{0};
    /// The mediation adapters the completion report lists, in report order.
    std::vector<AdapterStatus> adapters{{"Meridian", true, "Meridian adapter ready."},
                                        {"Lattice", true, "Lattice adapter ready."}};
    Reward reward{10, "coins"};
    /// When set, a full-screen or rewarded ad closes itself after this long, watched to the end.
    std::optional<std::chrono::milliseconds> auto_dismiss;
};

}  // namespace sortie::ads
