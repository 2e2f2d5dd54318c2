/*
 * Shows a banner at a place tied to a UI element, once the ad manager reports that type available.
 * on_enable() resets the state and picks a size for two of the types, on_update() polls the
 * manager and calls ShowAd() once per enabling, and on_disable() hides the banner type again.
 * SetBannerPosition() turns the chosen position into a point in density-independent pixels from
 * the top-left corner. It returns nothing when the element lacks something the placement needs,
 * and then no banner is shown.
 */
#include "services/custom_banner_script.hpp"

#include <cmath>
#include <string>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::services {
namespace {

/// The screen's density; a display that reports none counts as the 160 dpi baseline.
double dots_per_inch() {
    const double dpi = engine::Screen::dots_per_inch();
    return std::isfinite(dpi) && dpi > 0.0 ? dpi : 160.0;
}

/// Nearest whole number, halves to even (the default rounding mode), kept inside int.
int to_nearest_int(double value) {
    constexpr double kLimit = 2.0e9;
    return static_cast<int>(std::nearbyint(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

int truncated(double value) {
    constexpr double kLimit = 2.0e9;
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

// TOP_LEFT is the origin and CUSTOM_POSITION follows the element's pivot; the other positions
// subtract the banner's width or height.
bool needs_size(CustomBannerPosition position) {
    return position != CustomBannerPosition::TOP_LEFT &&
           position != CustomBannerPosition::CUSTOM_POSITION;
}

}  // namespace

void CustomBannerScript::describe(engine::Fields& fields) {
    fields("selectedBannerType", selectedBannerType);
    fields("selectBannerPosition", selectBannerPosition);
}

int CustomBannerScript::pixelsToBannerSize(int pixels) {
    // Widened to 64 bits first, so the multiplication cannot overflow. At 480 dpi, 1080 pixels
    // give 1080 * 160 / 480 = 360 dp.
    const auto scaled = static_cast<std::int64_t>(pixels) * 160;
    return to_nearest_int(static_cast<double>(scaled) / dots_per_inch());
}

int CustomBannerScript::bannerSizeToPixels(int dp) {
    // The scale is rounded to a whole number before it is used, so this is not an exact inverse of
    // pixelsToBannerSize(): at 420 dpi, 2.625 becomes 3 and 50 dp gives 150 pixels.
    const int scale = to_nearest_int(dots_per_inch() / 160.0);
    return to_nearest_int(static_cast<double>(dp) * scale);
}

void CustomBannerScript::report(std::string_view problem) const {
    gaps_.report(object(), problem);
}

void CustomBannerScript::on_enable() {
    rt = object().get_component<engine::RectTransform>();
    isAvailable = false;
    isShown = false;
    // Other types leave adSize untouched; while it is empty, SetBannerPosition() refuses the
    // positions that need a size.
    if (selectedBannerType == BannerAdType::LEADERBOARD) {
        adSize = ads::AdSize::Leaderboard();
    } else if (selectedBannerType == BannerAdType::MEDIUM_RECTANGLE) {
        adSize = ads::AdSize::MediumRectangle();
    }
    if (auto* image = object().get_component<engine::Image>(); image != nullptr) {
        image->color = engine::Color{0.0f, 0.0f, 0.0f, 0.0f};
    } else {
        report("no Image on the element to make transparent");
    }
}

void CustomBannerScript::on_update() {
    isAvailable = AdManager::IsBannerAvailable(selectedBannerType);
    if (isAvailable && !isShown) {
        // Set before the attempt, so a placement that fails is not tried again on each update;
        // on_enable() clears it.
        isShown = true;
        ShowAd();
    }
}

void CustomBannerScript::on_disable() {
    if (AdManager::isAdInit) {
        AdManager::HideBanner(selectedBannerType);
    }
}

void CustomBannerScript::ShowAd() {
    if (!AdManager::isAdInit) {
        return;
    }
    if (const std::optional<engine::Vec2> point = SetBannerPosition(selectBannerPosition, adSize)) {
        AdManager::ShowBanner(selectedBannerType, *point);
    }
}

std::optional<engine::Vec2> CustomBannerScript::SetBannerPosition(
    CustomBannerPosition position, const std::optional<ads::AdSize>& size) {
    if (object().get_component_in_parent<engine::CanvasScaler>() == nullptr) {
        report("no CanvasScaler on the element or above it, so no banner is placed");
        return std::nullopt;
    }
    if (needs_size(position) && !size) {
        report(
            "no banner size is known for this banner type, so it can only be placed at "
            "TOP_LEFT or CUSTOM_POSITION");
        return std::nullopt;
    }
    const int W = pixelsToBannerSize(engine::Screen::width());
    const int H = pixelsToBannerSize(engine::Screen::height());
    const int w = size ? size->width : 0;
    const int h = size ? size->height : 0;
    // Each half is an integer division: a screen 411 dp wide and a banner 300 dp wide give 205 -
    // 150 = 55.
    const int center_x = W / 2 - w / 2;
    const int middle_y = H / 2 - h / 2;
    switch (position) {
        case CustomBannerPosition::TOP_LEFT:
            return engine::Vec2{0.0f, 0.0f};
        case CustomBannerPosition::TOP_CENTER:
            return engine::Vec2{static_cast<float>(center_x), 0.0f};
        case CustomBannerPosition::TOP_RIGHT:
            return engine::Vec2{static_cast<float>(W - w), 0.0f};
        case CustomBannerPosition::LEFT_MIDDLE:
            return engine::Vec2{0.0f, static_cast<float>(middle_y)};
        case CustomBannerPosition::RIGHT_MIDDLE:
            return engine::Vec2{static_cast<float>(W - w), static_cast<float>(middle_y)};
        case CustomBannerPosition::BOTTOM_LEFT:
            return engine::Vec2{0.0f, static_cast<float>(H - h)};
        case CustomBannerPosition::BOTTOM_CENTER:
            return engine::Vec2{static_cast<float>(center_x), static_cast<float>(H - h)};
        case CustomBannerPosition::BOTTOM_RIGHT:
            return engine::Vec2{static_cast<float>(W - w), static_cast<float>(H - h)};
        case CustomBannerPosition::CUSTOM_POSITION: {
            const engine::RectTransform* rect = rt.get();
            if (rect == nullptr) {
                report("no RectTransform on the element to place the banner at");
                return std::nullopt;
            }
            // The pivot on the reference canvas, as a viewport fraction from the bottom-left.
            const engine::Rect area = rect->canvas_rect();
            const double vx =
                (area.x + rect->pivot.x * area.width) / engine::kReferenceCanvasSize.x;
            const double vy =
                1.0 - (area.y + rect->pivot.y * area.height) / engine::kReferenceCanvasSize.y;
            // ShowBanner() measures down from the top, so 1.0 - vy undoes the flip above. A pivot
            // a quarter across and a quarter down the canvas lands at (90, 160) on a 360 by 640 dp
            // screen.
            return engine::Vec2{static_cast<float>(truncated(vx * W)),
                                static_cast<float>(truncated((1.0 - vy) * H))};
        }
    }
    // Reached by a position value that has no case above. needs_size() has already demanded a size
    // for it, so centring at the top works.
    return engine::Vec2{static_cast<float>(center_x), 0.0f};
}

}  // namespace sortie::services
