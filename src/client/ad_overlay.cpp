/*
 * Draws the SDK's banners and full-screen ad over the game and turns a press on the close button
 * into a dismissal. The SDK is asked afresh each time, so the only state kept is which ad is up
 * and when it was first noticed. Both press and paint refresh that state through track, so they
 * must be given times from one clock.
 */
#include "client/ad_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/draw.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::client {
namespace {

constexpr SDL_Color kShade{0, 0, 0, 200};
constexpr SDL_Color kCard{34, 40, 56, 255};
constexpr SDL_Color kCardEdge{120, 130, 160, 255};
constexpr SDL_Color kStrip{44, 48, 62, 235};
constexpr SDL_Color kStripEdge{130, 136, 150, 255};
constexpr SDL_Color kLabel{235, 235, 240, 255};
constexpr SDL_Color kCloseFace{220, 70, 60, 255};
constexpr SDL_Color kCloseWaiting{130, 130, 140, 255};
constexpr engine::Rect kCardArea{340.0f, 160.0f, 600.0f, 400.0f};

/// A banner's size on the canvas; the SDK's density-independent pixels count as canvas units.
engine::Vec2 banner_size(const ads::AdSize& size) {
    float width = size.width == ads::AdSize::kFullWidth ? engine::kReferenceCanvasSize.x
                                                        : static_cast<float>(size.width);
    float height = static_cast<float>(size.height);
    // A size without a height of its own gets 50 units when smart and 60 otherwise.
    if (height <= 0.0f) {
        height = size.kind == ads::AdSize::Kind::smart ? 50.0f : 60.0f;
    }
    width = std::clamp(width, 1.0f, engine::kReferenceCanvasSize.x);
    return {width, std::clamp(height, 1.0f, engine::kReferenceCanvasSize.y)};
}

}  // namespace

// Lies 20 units in from the card's right and bottom edges, at x 340 + 600 - 150 = 790 and y 160 +
// 400 - 70 = 490.
engine::Rect AdOverlay::close_button() {
    return {kCardArea.x + kCardArea.width - 150.0f, kCardArea.y + kCardArea.height - 70.0f, 130.0f,
            50.0f};
}

bool AdOverlay::covering() const {
    return ads::Sdk::current().overlay().has_value();
}

void AdOverlay::track(double real_now) {
    const std::optional<ads::OverlaySnapshot> overlay = ads::Sdk::current().overlay();
    if (!overlay) {
        // Forgetting the ad restarts the count if the same object is shown again later.
        shown_ = 0;
        return;
    }
    // Only a change of ad sets the start; resetting it on each call would keep the count at zero.
    if (overlay->object != shown_) {
        shown_ = overlay->object;
        shown_at_ = real_now;
    }
}

void AdOverlay::press(engine::Vec2 point, double real_now) {
    // An ad that came up since the last paint must not inherit the previous ad's start time.
    track(real_now);
    const std::optional<ads::OverlaySnapshot> overlay = ads::Sdk::current().overlay();
    if (!overlay || !close_button().contains(point)) {
        return;
    }
    // Other formats count as watched at once. A rewarded ad noticed at 10.0 s gives false when
    // closed at 14.9 s and true at 15.0 s.
    const bool watched =
        overlay->format != ads::Format::rewarded || real_now - shown_at_ >= kRewardedSeconds;
    ads::Sdk::current().dismiss_overlay(watched);
}

void AdOverlay::paint(SDL_Renderer* renderer, TextCache& texts, const CanvasMapping& mapping,
                      double real_now) {
    ads::Sdk& sdk = ads::Sdk::current();
    const auto label = [&](const std::string& text, engine::Rect area, int size, SDL_Color colour) {
        texts.draw(renderer, text, static_cast<int>(std::lround(size * mapping.scale)), colour,
                   mapping.to_screen(area));
    };
    for (const ads::BannerSnapshot& banner : sdk.banners()) {
        if (!banner.visible || !banner.loaded) {
            continue;
        }
        const engine::Vec2 size = banner_size(banner.size);
        // Centred at the top, where a banner at an edge other than Bottom stays; a point placement
        // overwrites both coordinates.
        engine::Rect area{(engine::kReferenceCanvasSize.x - size.x) / 2.0f, 0.0f, size.x, size.y};
        if (!banner.placement.at_edge) {
            area.x = static_cast<float>(banner.placement.x);
            area.y = static_cast<float>(banner.placement.y);
        } else if (banner.placement.edge == ads::AdPosition::Bottom) {
            area.y = engine::kReferenceCanvasSize.y - size.y;
        }
        const SDL_FRect strip = mapping.to_screen(area);
        fill_rect(renderer, strip, kStrip);
        outline_rect(renderer, strip, kStripEdge);
        label("Ad · " + banner.unit_id, area, 16, kLabel);
    }

    track(real_now);
    const std::optional<ads::OverlaySnapshot> overlay = sdk.overlay();
    if (!overlay) {
        return;
    }
    fill_rect(renderer,
              mapping.to_screen(engine::Rect{0.0f, 0.0f, engine::kReferenceCanvasSize.x,
                                             engine::kReferenceCanvasSize.y}),
              kShade);
    const SDL_FRect card = mapping.to_screen(kCardArea);
    fill_rect(renderer, card, kCard);
    outline_rect(renderer, card, kCardEdge);
    const bool rewarded = overlay->format == ads::Format::rewarded;
    label(rewarded ? "Rewarded video" : "Advertisement",
          {kCardArea.x, kCardArea.y + 40.0f, kCardArea.width, 60.0f}, 36, kLabel);
    label(overlay->unit_id, {kCardArea.x, kCardArea.y + 110.0f, kCardArea.width, 40.0f}, 18,
          kLabel);
    std::string note = "Close to go back to the game.";
    bool waiting = false;
    if (rewarded) {
        // After 3.2 s there are 1.8 s left and the note rounds up to 2, so it does not show 0
        // while waiting. At 5 s the note changes just as press begins to report the ad as watched.
        const double left = kRewardedSeconds - (real_now - shown_at_);
        waiting = left > 0.0;
        note = waiting ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) +
                             " s; closing now gives none."
                       : "Reward earned: close to collect it.";
    }
    label(note, {kCardArea.x, kCardArea.y + 200.0f, kCardArea.width, 60.0f}, 22, kLabel);
    const SDL_FRect close = mapping.to_screen(close_button());
    fill_rect(renderer, close, waiting ? kCloseWaiting : kCloseFace);
    label("Close", close_button(), 22, kLabel);
}

}  // namespace sortie::client
