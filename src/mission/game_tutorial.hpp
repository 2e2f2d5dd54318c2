#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"

namespace sortie::mission {

/// Tutorial prompts shown one after another; the last one acknowledged counts as one task done.
class GameTutorial : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GameTutorial";

    std::vector<engine::ObjectRef> Instruction;
    engine::ObjectRef MsgPanel;

    /// The acknowledgement of prompt `count` (1-based); anything but the prompt waiting is
    /// ignored.
    void ShowInstruction(std::int32_t count);

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    engine::Sequence ShowNextMsg(std::int32_t shown);
    void show_prompt(std::int32_t index);

    bool nextMsg = false;
    std::int32_t x = 0;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::mission
