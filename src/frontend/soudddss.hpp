#pragma once

#include <string_view>

#include "core/designer_gaps.hpp"
#include "frontend/music.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The sound toggle: applies the stored mute switch to the audio and shows it on its button.
class soudddss : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "soudddss";

    /// The music object kept across scenes, found when the toggle starts.
    engine::Ref<Music> music;
    engine::Ref<engine::Button> musictoggleButton;
    engine::Sprite musicOnSprite;
    engine::Sprite musicOffSprite;
    /// Optional: the switch's caption, "Sound on" or "Sound off".
    engine::Ref<engine::Text> musicStateText;

    void UpdateIcon();
    void PasueMusic();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
