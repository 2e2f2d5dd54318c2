#pragma once

#include <cstdint>
#include <string_view>

namespace sortie::mission {

/// The briefing of a level, exactly as the players read it; empty for a level without one.
[[nodiscard]] std::string_view briefing_for(std::int32_t level);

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
};

/// The cut scene before a level: 52 real seconds or a skip, then the cover, an ad and the level.
class CutScenManagerScripts : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CutScenManagerScripts";

    engine::ObjectRef LoadingPanel;

    void skip();
    void NExtSce();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    engine::Sequence wait();
    void cover_and_leave();
};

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
};

}  // namespace sortie::mission
