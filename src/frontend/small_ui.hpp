#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "frontend/music.hpp"
#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/formation/formation_panel.hpp"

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
};

/// Shows the coin balance each time its object is shown.
class CoinsManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CoinsManager";

    engine::Ref<engine::Text> coinCounterText;

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
};

/// A panel that lets the clock run for three seconds after it is shown, then stops it, so the game
/// waits behind it. A panel dismissed before then stops nothing: the game it was shown over goes
/// on.
class timescal : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "timescal";
    static constexpr double kRunSeconds = 3.0;

    void TimeOn();

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
    void on_disable() override;
};

/// Drives the formation-switch panel in the GUI pass.
class GUIController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GUIController";
    static constexpr std::int32_t kFormationCount = 9;

    [[nodiscard]] const kits::FormationPanel* formation_panel() const {
        return formationHandler.get();
    }

  protected:
    void on_create() override;
    void on_start() override;
    void on_gui(engine::Gui& gui) override;

  private:
    std::unique_ptr<kits::FormationPanel> formationHandler;
};

/// Gives a group of designer fields a heading in the scene editor; the game does not read it.
class SeparatorAttribute {
  public:
    SeparatorAttribute() = default;
    explicit SeparatorAttribute(std::string _title) : title(std::move(_title)) {}

    const std::string title;
};

// Scenes carry these; they have no behaviour of their own.
class panelchanger : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "panelchanger";
};

class MitRectShowHide : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MitRectShowHide";
};

class uGUITools : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "uGUITools";
};

}  // namespace sortie::frontend
