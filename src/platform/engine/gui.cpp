/*
 * Records draw commands and matches clicks to buttons, one pass at a time. Beginning a pass drops
 * the previous commands and takes the waiting clicks; ending it discards the clicks no button
 * claimed, while the commands stay readable.
 */
#include "platform/engine/gui.hpp"

#include <algorithm>
#include <utility>

namespace sortie::engine {

void Gui::label(Rect area, std::string_view text) {
    commands_.push_back({GuiCommand::Kind::label, area, std::string(text)});
}

void Gui::box(Rect area, std::string_view text) {
    commands_.push_back({GuiCommand::Kind::box, area, std::string(text)});
}

bool Gui::button(Rect area, std::string_view text) {
    commands_.push_back({GuiCommand::Kind::button, area, std::string(text)});
    const auto hit = std::find_if(clicks_this_pass_.begin(), clicks_this_pass_.end(),
                                  [&](Vec2 p) { return area.contains(p); });
    if (hit == clicks_this_pass_.end()) {
        return false;
    }
    clicks_this_pass_.erase(hit);  // one click presses one button
    return true;
}

void Gui::begin_pass() {
    commands_.clear();
    // Clicks queued while this pass runs wait for the next one.
    clicks_this_pass_ = std::exchange(clicks_, {});
}

void Gui::end_pass() {
    clicks_this_pass_.clear();
}

}  // namespace sortie::engine
