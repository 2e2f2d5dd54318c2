#pragma once

#include <string>
#include <string_view>

#include "core/designer_gaps.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::mission {

/// Types the current level's briefing into the text on its own object, one character at a time.
class TypeWriter : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TypeWriter";

    /// Real seconds after each character.
    float letterPause = 1.0f;
    engine::SoundClip sound;

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    engine::Sequence TypeText();

    std::string message;
    engine::Ref<engine::Text> textComp;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::mission
