#pragma once

#include <cstdint>

namespace sortie::core {

/// What the session state forwards to the level controller of the gameplay scene. The controller is
/// a component of the scene object tagged "GameController"; it implements this next to its
/// Component base.
class LevelController {
  public:
    virtual ~LevelController() = default;

    /// Re-evaluates the running level after a completed task (reason 0) or a loss (the loss's
    /// reason).
    virtual void OnLevelCheck(std::int32_t reasonIndex) = 0;
    virtual void SwitchPlayer(std::int32_t index, bool active) = 0;
    /// Sets the controller's TimerPaused.
    virtual void SetTimerPaused(bool paused) = 0;

  protected:
    LevelController() = default;
    LevelController(const LevelController&) = default;
    LevelController& operator=(const LevelController&) = default;
};

/// The level controller of the scene loaded now: the first component implementing LevelController
/// on the active object tagged "GameController". nullptr outside a gameplay scene. Never cache the
/// result: the controller goes with its scene.
[[nodiscard]] LevelController* find_level_controller();

}  // namespace sortie::core
