/*
 * Keeps the session state in one lazily created object and passes level events on to the level
 * controller the scene has at that moment. Losses from report_player_frame and report_player_death
 * meet in GameLoose, where GameStatus is the latch that lets only the first through. State changes
 * come before forwarding, so the controller sees the new values when it checks the level.
 */
#include "core/game_manager.hpp"

#include <string_view>
#include <utility>

#include "core/level_controller.hpp"
#include "core/loss_feedback.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"

namespace sortie::core {

std::unique_ptr<GameManager> GameManager::instance;
std::int32_t GameManager::RandomintForRetry = 0;
bool GameManager::isretry = false;
// Registered during static initialisation. The next Instance() after a reset builds an object with
// the in-class defaults, but the two statics live outside it and have to be set back one by one.
// References obtained from Instance() before a reset dangle after it.
const bool GameManager::class_wide_reset_registered = engine::Engine::register_class_wide_reset([] {
    instance.reset();
    RandomintForRetry = 0;
    isretry = false;
});

namespace {

// The function-local static is built on first use, so the feedback can be set even during another
// file's static initialisation.
LossFeedback& loss_feedback() {
    static LossFeedback feedback;
    return feedback;
}

// Outside a gameplay scene there is no controller; callers should not forward from there, but if
// one does the call is reported and dropped.
LevelController* controller_for(std::string_view operation) {
    LevelController* controller = find_level_controller();
    if (controller == nullptr) {
        engine::Log::error("GameManager." + std::string(operation) +
                           ": no level controller in this scene (no active object tagged "
                           "\"GameController\" with one), the call is dropped");
    }
    return controller;
}

}  // namespace

void set_loss_feedback(LossFeedback feedback) {
    loss_feedback() = std::move(feedback);
}

GameManager& GameManager::Instance() {
    if (!instance) {
        instance = std::unique_ptr<GameManager>(new GameManager());
    }
    return *instance;
}

void GameManager::TaskComplete() {
    // At 0 the count stays put, yet the level is checked again all the same.
    if (Objectives >= 1) {
        --Objectives;
    }
    if (LevelController* controller = controller_for("TaskComplete")) {
        controller->OnLevelCheck(0);
    }
}

void GameManager::GameLoose(std::int32_t reasonIndex) {
    if (level_lost()) {
        engine::Log::warning("Game loose being called multiple times !");
        return;
    }
    // Set before the callbacks and the controller run, so a loss reported from inside one of them
    // stops at the check above instead of recursing.
    GameStatus = kLostStatus;
    engine::Log::info("dead");
    if (const LossFeedback& feedback = loss_feedback(); feedback.before_verdict) {
        feedback.before_verdict();
    }
    if (LevelController* controller = controller_for("GameLoose")) {
        controller->OnLevelCheck(reasonIndex);
    }
    // Runs even when no controller was found and the verdict was dropped.
    if (const LossFeedback& feedback = loss_feedback(); feedback.after_verdict) {
        feedback.after_verdict();
    }
}

void GameManager::SwitchPlayer(std::int32_t index, bool active) {
    if (LevelController* controller = controller_for("SwitchPlayer")) {
        controller->SwitchPlayer(index, active);
    }
}

void GameManager::PauseTimer() {
    if (LevelController* controller = controller_for("PauseTimer")) {
        controller->SetTimerPaused(true);
    }
}

void GameManager::ResumeTimer() {
    if (LevelController* controller = controller_for("ResumeTimer")) {
        controller->SetTimerPaused(false);
    }
}

void report_player_frame(float hit_points, engine::SceneObject* health_slider_object) {
    // A NaN compares false here and so does not count as a loss.
    const bool out_of_hit_points = hit_points <= 0.0f;
    if (!out_of_hit_points) {
        return;
    }
    if (health_slider_object != nullptr) {
        health_slider_object->set_active(false);
    }
    GameManager::Instance().GameLoose(0);
}

void report_player_death() {
    GameManager::Instance().GameLoose(0);
}

}  // namespace sortie::core
