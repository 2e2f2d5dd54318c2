#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The level-selection scene: locks the levels not yet open, highlights the chosen one, writes it
/// into the session and leaves through the scene's loading bar.
class LevelSelection : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LevelSelection";

    engine::ObjectRef NextPanel;
    engine::ObjectRef PreviousPenel;
    engine::ObjectRef leftbtn;
    engine::ObjectRef Rightbtn;
    engine::ObjectRef backPanel;
    /// The lock picture of each entry of `LevelButtons`.
    std::vector<engine::ObjectRef> locks;
    /// Entry i highlights level i + 1.
    std::vector<engine::ObjectRef> Ring;
    /// True: levels open one by one with the stored progress; false: the first `PlayableLevels`.
    bool Locked = false;
    std::int32_t PlayableLevels = 6;
    engine::ObjectRef LoadingScreen;
    /// Button i plays level i + 1.
    std::vector<engine::Ref<engine::Button>> LevelButtons;

    void LevelsInit();
    /// Any level is accepted; only the buttons keep locked levels from being chosen.
    void PlayLevel(std::int32_t level);
    void Start_fun();
    void showNextpanel();
    void showPreviousPanel();
    void BackBtn();
    void BackPanelOff();
    void GoingToTheManue();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    void set_open(std::size_t index, bool open);

    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
