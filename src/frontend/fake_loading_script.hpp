#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The timed loading cover. A caller sets `sceneNameToLoad`, then shows the cover's object; with no
/// destination the cover runs its time and hides itself.
class FakeLoadingScript : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "FakeLoadingScript";

    /// The scene to load when the bar completes; empty means the cover just hides itself.
    static std::string sceneNameToLoad;
    /// Showings since the process started whose bar reached 75 %.
    static std::int32_t adCount;

    float maxLoadingTime = 0.0f;
    engine::Ref<engine::Image> bgImage;
    std::vector<engine::Sprite> arrayOfBg;
    engine::Ref<engine::Slider> loadingSlider;
    /// Shown from the start of a showing until 90 %; optional.
    engine::ObjectRef mr_bannerObject;

    /// Seconds of game time left in this showing.
    [[nodiscard]] float remaining_time() const { return remainingTime; }
    /// Whether this showing has run its full time.
    [[nodiscard]] bool ended() const { return stop; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_update() override;
    void on_disable() override;

  private:
    float remainingTime = 0.0f;
    bool stop = false;
    bool adStop = false;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
