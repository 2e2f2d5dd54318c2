/*
 * Handles the main menu: its start-up state, its timed sounds, its panels and the buttons that
 * quit, reset progress, open outside pages or change ad consent. Handlers are bound by name in
 * describe and mostly switch a single object on or off. Start-up launches the sound sequence,
 * which then runs alongside the menu. Consent is not stored here: it is read from the ad manager
 * each time the text is refreshed, so each method that changes it must lead to ShowConsent.
 */
#include "frontend/main_menu.hpp"

#include <memory>

#include "core/game_manager.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/touch_input.hpp"
#include "services/ad_manager.hpp"
#include "services/information_provider.hpp"

namespace sortie::frontend {
void MainMenu::describe(engine::Fields& fields) {
    fields("mainMenu", mainMenu);
    fields("mainMenu1", mainMenu1);
    fields("Loading", Loading);
    fields("HelpScreen", HelpScreen);
    fields("ExitDialogue", ExitDialogue);
    fields("RateUsPanel", RateUsPanel);
    fields("PrivacyPannel", PrivacyPannel);
    fields("revokeConsent", revokeConsent);
    fields("consentText", consentText);
    fields.handler("PlayBtn", [this] { PlayBtn(); });
    fields.handler("Level_Selection", [this] { Level_Selection(); });
    fields.handler("ShowRateUs", [this] { ShowRateUs(); });
    fields.handler("rate_panel_show", [this] { rate_panel_show(); });
    fields.handler("rate_panel_off", [this] { rate_panel_off(); });
    fields.handler("MoreFunBtn", [this] { MoreFunBtn(); });
    fields.handler("Privacy", [this] { Privacy(); });
    fields.handler("privacy_panel_show", [this] { privacy_panel_show(); });
    fields.handler("privacy_panel_off", [this] { privacy_panel_off(); });
    fields.handler("offgame", [this] { offgame(); });
    fields.handler("Exit", [this] { Exit(); });
    fields.handler("ResetSaveData", [this] { ResetSaveData(); });
    fields.handler("RevokeGDPRConsent", [this] { RevokeGDPRConsent(); });
    fields.handler("ToggleAdConsent", [this] { ToggleAdConsent(); });
}

void MainMenu::on_create() {
    kits::TouchInput::set_pointer_visible(true);
}

void MainMenu::on_start() {
    start_sequence([this] { return SoundsManagers(); });
    kits::TouchInput::set_pointer_visible(true);
    // The sound sequence waits in scaled time and would not advance at scale 0, so a pause carried
    // over from another scene has to be lifted here.
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    InitializeGame();
    InitializeUI();
}

engine::Sequence MainMenu::SoundsManagers() {
    // At normal speed mainMenu1 plays 9 seconds after the start, and mainMenu follows 33 seconds
    // later, at 42. A slower time scale stretches both waits.
    co_await engine::wait::scaled_seconds(9.0);
    mainMenu1->play();
    co_await engine::wait::scaled_seconds(33.0);
    mainMenu->play();
}

// Hides these two objects only; the rate and privacy panels keep whatever state the scene gives
// them.
void MainMenu::InitializeUI() {
    HelpScreen->set_active(false);
    ExitDialogue->set_active(false);
}

void MainMenu::PlayBtn() {
    // Only shows the loading object; no scene is chosen here. Level_Selection does the same under
    // another handler name.
    Loading->set_active(true);
}

void MainMenu::Level_Selection() {
    Loading->set_active(true);
}

void MainMenu::ShowRateUs() {
    services::InformationProvider::OpenRateUs();
}

void MainMenu::rate_panel_show() {
    RateUsPanel->set_active(true);
}

void MainMenu::rate_panel_off() {
    RateUsPanel->set_active(false);
}

void MainMenu::MoreFunBtn() {
    services::InformationProvider::OpenMoreFun();
}

void MainMenu::Privacy() {
    services::InformationProvider::OpenPrivacyPolicy();
}

void MainMenu::privacy_panel_show() {
    PrivacyPannel->set_active(true);
    // Refreshes the line on each opening, so it matches the current consent even if that changed
    // while the panel was closed.
    ShowConsent();
}

void MainMenu::privacy_panel_off() {
    PrivacyPannel->set_active(false);
}

// Closes the help screen and leaves the game running; quitting is done by Exit.
void MainMenu::offgame() {
    HelpScreen->set_active(false);
}

void MainMenu::Exit() {
    engine::Application::quit();
}

void MainMenu::ResetSaveData() {
    // The order matters: the old record is dropped, its file is deleted, and a default record is
    // put in place before the load, which works on the current record. Instance is null while
    // DeleteProgress runs, so that call must not come to depend on it.
    core::SaveData::Instance.reset();
    core::SaveLoad::DeleteProgress();
    core::SaveData::Instance = std::make_unique<core::SaveData>();
    // Finding no file, the load writes a fresh one holding the defaults.
    core::SaveLoad::LoadProgress();
}

void MainMenu::RevokeGDPRConsent() {
    services::AdManager::SetGDPRConsent(false);
    ShowConsent();
}

void MainMenu::ToggleAdConsent() {
    // The revoking branch returns early because RevokeGDPRConsent has already refreshed the text;
    // the giving branch has to do so itself.
    if (services::AdManager::IsGDPRConsentGiven()) {
        RevokeGDPRConsent();
        engine::Log::info("Consent to personalised ads revoked");
        return;
    }
    services::AdManager::SetGDPRConsent(true);
    engine::Log::info("Consent to personalised ads given");
    ShowConsent();
}

void MainMenu::ShowConsent() {
    // The text is optional: without one, consent still changes and only the display is skipped.
    if (engine::Text* text = consentText.get()) {
        text->text = services::AdManager::IsGDPRConsentGiven() ? "Personalised ads: allowed"
                                                               : "Personalised ads: not allowed";
    }
}

}  // namespace sortie::frontend
