#include "mission/game_play_manager.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"

namespace sortie::mission {

engine::Ref<GamePlayManager> GamePlayManager::instance;
std::int32_t GamePlayManager::TotalEnimes = 0;
std::int32_t GamePlayManager::TotalWaves = 0;
std::int32_t GamePlayManager::HeadShoots = 0;
std::int32_t GamePlayManager::Totalkills = 0;

namespace {
const bool class_wide_reset_registered = engine::Engine::register_class_wide_reset([] {
    GamePlayManager::instance.reset();
    GamePlayManager::TotalEnimes = 0;
    GamePlayManager::TotalWaves = 0;
    GamePlayManager::HeadShoots = 0;
    GamePlayManager::Totalkills = 0;
});
}  // namespace

void GamePlayManager::Coins(std::int32_t value) {
    _coins = value;
    if (engine::Text* label = RemainingCoins.get()) {
        label->text = std::to_string(value) + "$";
    }
}

void GamePlayManager::describe(engine::Fields& fields) {
    fields("RemainingCoins", RemainingCoins);
}

void GamePlayManager::on_create() {
    if (!instance) {
        instance = this;
    }
    Coins(0);
}

}  // namespace sortie::mission
