/*
 * Lays out and draws a strip of numbered buttons, and keeps the index of the one last pressed.
 * Initialize must come first, since Draw returns at once without it; Draw then both paints and
 * reads the presses.
 */
#include "platform/kits/formation/formation_panel.hpp"

#include <algorithm>
#include <string>

#include "platform/engine/gui.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::kits {
namespace {

constexpr float kMargin = 10.0f;
constexpr float kButtonSize = 48.0f;
constexpr float kTitleHeight = 24.0f;

}  // namespace

// A negative count becomes 0, which draws a title box with no buttons.
FormationPanel::FormationPanel(std::int32_t formation_count)
    : formation_count_(std::max<std::int32_t>(formation_count, 0)) {}

void FormationPanel::Initialize() {
    current_ = 0;
    initialized_ = true;
}

void FormationPanel::Draw(engine::Gui& gui) {
    if (!initialized_) {
        return;
    }
    // A strip along the bottom-left corner of the canvas, one square button per formation.
    const float width = kMargin + static_cast<float>(formation_count_) * (kButtonSize + kMargin);
    // The box is 24 + 48 + 20 = 92 high, and 10 more stay free below it.
    const float height = kTitleHeight + kButtonSize + 2.0f * kMargin;
    const float top = engine::kReferenceCanvasSize.y - height - kMargin;
    gui.box({kMargin, top, width, height}, "Formation " + std::to_string(current_ + 1) + " of " +
                                               std::to_string(formation_count_));
    for (std::int32_t i = 0; i < formation_count_; ++i) {
        // With three formations the buttons start at 20, 78 and 136.
        const float left = 2.0f * kMargin + static_cast<float>(i) * (kButtonSize + kMargin);
        if (gui.button({left, top + kTitleHeight + kMargin, kButtonSize, kButtonSize},
                       std::to_string(i + 1))) {
            // The title is already drawn, so it shows the new number from the next Draw.
            current_ = i;
        }
    }
}

}  // namespace sortie::kits
