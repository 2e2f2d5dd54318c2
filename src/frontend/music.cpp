/*
 * Keeps one music object alive across scene loads and flips the stored mute switch. The first
 * object created claims the static Instance; a later one finds it taken and destroys itself
 * without touching it.
 */
#include "frontend/music.hpp"

#include "core/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

engine::Ref<Music> Music::Instance;

namespace {
const bool class_wide_reset_registered =
    engine::Engine::register_class_wide_reset([] { Music::Instance.reset(); });
}  // namespace

void Music::describe(engine::Fields& fields) {
    fields.handler("ToggleSounds", [this] { ToggleSounds(); });
}

void Music::on_create() {
    if (Instance && Instance.get() != this) {
        object().engine().destroy(object());
        return;
    }
    Instance = this;
    object().keep_across_loads();
}

void Music::ToggleSounds() {
    auto& store = engine::preferences();
    // Every nonzero value counts as muted, so a stored 5 flips to 0 and then to 1.
    const bool muted = store.get_int(core::kMuted, core::kMutedDefault) != 0;
    store.set_int(core::kMuted, muted ? 0 : 1);
}

}  // namespace sortie::frontend
