#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::frontend {

/// The mode-selection scene: pick a mode and go on through the loading bar, or go to the shop.
class ModeSelection : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ModeSelection";

    engine::ObjectRef SelectImage;
    engine::ObjectRef NexT_button;
    /// Carries the scene's loading bar.
    engine::ObjectRef LoadingObject;
    engine::ObjectRef BackPanel;

    /// Every mode leads to the same loading bar; the choice is not kept.
    void SelectMod(std::int32_t mode);
    void Next();
    void Back();
    void BackPanelSetFalse();
    void PlayerSectionOn();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
};

}  // namespace sortie::frontend
