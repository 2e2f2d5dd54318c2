#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::frontend {

/// The timed loading cover. A caller sets `sceneNameToLoad`, then shows the cover's object.
class FakeLoadingScript : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FakeLoadingScript";

    /// The scene to load when the bar completes; empty means the cover just hides itself.
    static std::string sceneNameToLoad;
    /// Showings since the process started whose bar reached 75 %.
    static std::int32_t adCount;
};

}  // namespace sortie::frontend
