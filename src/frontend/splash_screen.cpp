/*
 * Puts the global clock and audio back to running on start, so a pause or stopped clock left by an
 * earlier scene does not carry over, then calls InitializeGame.
 */
#include "frontend/splash_screen.hpp"

#include "frontend/scenes.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/touch_input.hpp"

namespace sortie::frontend {

void SplashScreen::describe(engine::Fields& fields) {
    fields.handler("showInterstial", [this] { showInterstial(); });
}

void SplashScreen::on_start() {
    schedule("showInterstial", 1.0, [this] { showInterstial(); });
    kits::TouchInput::set_cursor_locked(false);
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    InitializeGame();
}

}  // namespace sortie::frontend
