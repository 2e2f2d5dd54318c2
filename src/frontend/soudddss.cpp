/*
 * Reads the stored mute preference, sets the listener volume from it, then matches the button's
 * sprite and the optional caption to it. UpdateIcon does all of this on start and after each
 * press, so the preference is the one source of the shown state.
 */
#include "frontend/soudddss.hpp"

#include "core/pref_keys.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

void soudddss::describe(engine::Fields& fields) {
    fields("musictoggleButton", musictoggleButton);
    fields("musicOnSprite", musicOnSprite);
    fields("musicOffSprite", musicOffSprite);
    fields("musicStateText", musicStateText);
    fields.handler("UpdateIcon", [this] { UpdateIcon(); });
    fields.handler("PasueMusic", [this] { PasueMusic(); });
}

void soudddss::on_start() {
    music = object().engine().find_object_of_type<Music>();
    UpdateIcon();
}

void soudddss::UpdateIcon() {
    const bool muted = engine::preferences().get_int(core::kMuted, core::kMutedDefault) != 0;
    // Set before the icon is looked up, so a button without an Image still gets the right volume;
    // only its sprite and caption stay unchanged.
    engine::AudioListener::set_volume(muted ? 0.0f : 1.0f);
    engine::Image* icon = musictoggleButton->object().get_component<engine::Image>();
    if (icon == nullptr) {
        gaps_.report(object(), "musictoggleButton", "carries no Image to show the sound state");
        return;
    }
    icon->sprite = muted ? musicOffSprite : musicOnSprite;
    if (engine::Text* caption = musicStateText.get()) {
        caption->text = muted ? "Sound off" : "Sound on";
    }
}

// UpdateIcon re-reads the preference, so it has to follow ToggleSounds.
void soudddss::PasueMusic() {
    music->ToggleSounds();
    UpdateIcon();
}

}  // namespace sortie::frontend
