/*
 * Holds small scene components that work independently: a sound toggle, a coin label, a timed
 * clock stop and a formation panel. The toggle and the coin label draw on the preferences store,
 * so they show what other screens have saved there.
 */
#include "frontend/small_ui.hpp"

#include "core/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

void soudddss::describe(engine::Fields& fields) {
    fields("musictoggleButton", musictoggleButton);
    fields("musicOnSprite", musicOnSprite);
    fields("musicOffSprite", musicOffSprite);
    fields.handler("UpdateIcon", [this] { UpdateIcon(); });
    fields.handler("PasueMusic", [this] { PasueMusic(); });
}

void soudddss::on_start() {
    // Looked up at start because the music object may have been kept from an earlier scene.
    music = object().engine().find_object_of_type<Music>();
    UpdateIcon();
}

void soudddss::UpdateIcon() {
    const bool muted = engine::preferences().get_int(core::kMuted, core::kMutedDefault) != 0;
    // Set before the icon lookup, so the sound follows the switch even when the button has no
    // Image.
    engine::AudioListener::set_volume(muted ? 0.0f : 1.0f);
    engine::Image* icon = musictoggleButton->object().get_component<engine::Image>();
    if (icon == nullptr) {
        engine::Log::error("soudddss on \"" + object().path() +
                           "\": musictoggleButton carries no Image to show the sound state");
        return;
    }
    icon->sprite = muted ? musicOffSprite : musicOnSprite;
}

void soudddss::PasueMusic() {
    // The flip must come first, since UpdateIcon reads the stored value again to set both volume
    // and icon.
    music->ToggleSounds();
    UpdateIcon();
}

void CoinsManager::describe(engine::Fields& fields) {
    fields("coinCounterText", coinCounterText);
}

void CoinsManager::on_enable() {
    coinCounterText->text =
        "$" + std::to_string(engine::preferences().get_int(core::kCoins, core::kCoinsDefault));
}

void timescal::describe(engine::Fields& fields) {
    fields.handler("TimeOn", [this] { TimeOn(); });
}

void timescal::on_enable() {
    engine::Time::set_scale(1.0f);
    schedule("TimeOn", kRunSeconds, [this] { TimeOn(); });
}

void timescal::on_disable() {
    // Without this, a panel hidden after one second could still stop the clock two seconds later.
    cancel_scheduled("TimeOn");
}

void timescal::TimeOn() {
    engine::Time::set_scale(0.0f);
}

void GUIController::on_create() {
    // Created here so that on_start and on_gui can use the pointer without a null check.
    formationHandler = std::make_unique<kits::FormationPanel>(kFormationCount);
}

void GUIController::on_start() {
    formationHandler->Initialize();
}

void GUIController::on_gui(engine::Gui& gui) {
    formationHandler->Draw(gui);
}

}  // namespace sortie::frontend
