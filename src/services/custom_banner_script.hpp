#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/designer_gaps.hpp"
#include "platform/ads/ad_types.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"
#include "services/banner_types.hpp"

namespace sortie::services {

enum class CustomBannerPosition : std::int32_t {
    TOP_LEFT = 0,
    TOP_CENTER = 1,
    TOP_RIGHT = 2,
    LEFT_MIDDLE = 3,
    RIGHT_MIDDLE = 4,
    BOTTOM_LEFT = 5,
    BOTTOM_CENTER = 6,
    BOTTOM_RIGHT = 7,
    CUSTOM_POSITION = 8,
};

/// A placeholder in a UI screen where a banner of one type is shown while the element is enabled.
/// The element's own image turns transparent, so the player sees only the banner.
class CustomBannerScript : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CustomBannerScript";

    BannerAdType selectedBannerType = BannerAdType::BANNER;
    CustomBannerPosition selectBannerPosition = CustomBannerPosition::TOP_LEFT;

    engine::Ref<engine::RectTransform> rt;
    /// Known only for the leaderboard and the medium rectangle.
    std::optional<ads::AdSize> adSize;
    bool isAvailable = false;
    bool isShown = false;

    void ShowAd();
    /// The banner's top-left corner in dp, or nothing when the placement cannot be worked out
    /// (no canvas scaler above the element, or no size for a placement that needs one).
    [[nodiscard]] std::optional<engine::Vec2> SetBannerPosition(
        CustomBannerPosition position, const std::optional<ads::AdSize>& size);

    /// Screen pixels to dp, to the nearest whole dp, halves to even.
    [[nodiscard]] static int pixelsToBannerSize(int pixels);
    /// dp to screen pixels, with the scale factor rounded first.
    [[nodiscard]] static int bannerSizeToPixels(int dp);

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_update() override;
    void on_disable() override;

  private:
    void report(std::string_view problem) const;

    /// Mutable: placing the banner is a const look at the scene that may find a gap.
    mutable core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::services

template <>
struct sortie::engine::EnumNames<sortie::services::CustomBannerPosition> {
    static constexpr std::array<std::string_view, 9> names{
        "TOP_LEFT",    "TOP_CENTER",    "TOP_RIGHT",    "LEFT_MIDDLE",    "RIGHT_MIDDLE",
        "BOTTOM_LEFT", "BOTTOM_CENTER", "BOTTOM_RIGHT", "CUSTOM_POSITION"};
};
