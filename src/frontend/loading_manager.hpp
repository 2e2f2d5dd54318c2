#pragma once

#include <string_view>

#include "core/designer_gaps.hpp"
#include "frontend/scenes.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The timed loading bar of the menus: fills over `LoadingTime`, asks for a full-screen ad at 70 %
/// and starts a background load of `NextScen` once full.
class loadingManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "loadingManager";

    bool ShowAdCall = true;
    float LoadingTime = 0.0f;
    /// Seconds of game time since the bar was last enabled.
    float CurrentTime = 0.0f;
    engine::Ref<engine::Slider> loadingSlider;
    Scenes NextScen = Scenes::SplashScreen;

    /// Whether the background load has been started; once it has, the bar stays where it is.
    [[nodiscard]] bool loading_started() const { return isLoading; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_update() override;

  private:
    bool isLoading = false;
    bool adShow = false;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
