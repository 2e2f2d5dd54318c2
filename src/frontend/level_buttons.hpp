#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// One level button: its label and the level it plays.
class ListButton : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ListButton";

    /// The level this button plays, 1-based.
    std::int32_t Number = 0;

    void SetText(const std::string& textstring);
    /// Plays `Number` through the scene's level selection; the argument is not used.
    void OnClick(std::int32_t unused);

    [[nodiscard]] std::string label() const;

    void describe(engine::Fields& fields) override;

  private:
    engine::Ref<engine::Text> butonNO;
    core::DesignerGaps gaps_{kTypeName};
};

/// Fills the level page with 100 copies of a button template, labelled and numbered 1 to 100.
class ButtonListControl : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "ButtonListControl";

    static constexpr std::int32_t kButtonCount = 100;
    /// The number of the button being made; one past the last once generation is done.
    static std::int32_t totallevels;

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    engine::ObjectRef buttonTemp;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
