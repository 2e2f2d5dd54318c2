#include "mission/game_player.hpp"

#include "core/game_manager.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::mission {

void GamePlayer::report_frame() {
    engine::Slider* slider = health_slider.get();
    core::report_player_frame(hit_points, slider != nullptr ? &slider->object() : nullptr);
}

void GamePlayer::report_death() {
    core::report_player_death();
}

void GamePlayer::report_restart() {
    if (GamePlayManager* manager = GamePlayManager::instance.get()) {
        manager->Retry();
    } else {
        // The retry flag is the session's; it must be set even where no manager runs.
        core::GameManager::isretry = true;
    }
}

}  // namespace sortie::mission
