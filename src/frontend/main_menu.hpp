#pragma once

#include <string_view>

#include "platform/engine/audio.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The main menu: restores the clock and audio, plays the two menu sounds on a timer and answers
/// the menu's buttons.
class MainMenu : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MainMenu";

    /// Played 42 s after the menu starts.
    engine::Ref<engine::AudioSource> mainMenu;
    /// Played 9 s after the menu starts.
    engine::Ref<engine::AudioSource> mainMenu1;
    /// Carries the scene's loading bar.
    engine::ObjectRef Loading;
    engine::ObjectRef HelpScreen;
    engine::ObjectRef ExitDialogue;
    engine::ObjectRef RateUsPanel;
    engine::ObjectRef PrivacyPannel;
    engine::Ref<engine::Button> revokeConsent;
    /// Optional: says whether ads may be personalised; ToggleAdConsent flips it.
    engine::Ref<engine::Text> consentText;

    engine::Sequence SoundsManagers();
    void InitializeUI();
    void PlayBtn();
    void Level_Selection();
    void ShowRateUs();
    void rate_panel_show();
    void rate_panel_off();
    void MoreFunBtn();
    void Privacy();
    void privacy_panel_show();
    void privacy_panel_off();
    void offgame();
    void Exit();
    /// Starts the saved progress afresh; coins, owned guns and unlocked levels are kept.
    void ResetSaveData();
    /// Withdraws advertising consent for every later ad request.
    void RevokeGDPRConsent();
    /// The privacy panel's switch: gives consent when there is none, revokes it when there is.
    void ToggleAdConsent();
    void ShowConsent();

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;
    void on_start() override;
};

}  // namespace sortie::frontend
