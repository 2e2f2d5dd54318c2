#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sortie::engine {
class SceneObject;
}

namespace sortie::core {

/// The session state: what one scene hands to the next, and the loss status and open objectives of
/// the level being played. One per process, created on first use; it never holds the level
/// controller but looks it up on every forwarding call.
class GameManager {
  public:
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    std::int32_t totalAISpawned = 0;
    bool canSpawn = false;
    bool Initialized = false;
    std::int32_t CurrentLevel = 1;
    std::int32_t CurrentPlayer = 1;
    /// The status a lost level sets.
    static constexpr std::string_view kLostStatus = "Loose";

    /// kLostStatus once the running level is lost, otherwise empty.
    std::string GameStatus;
    std::int32_t Objectives = 0;
    std::int32_t SessionStatus = 0;
    bool SessionAd = false;

    static std::int32_t RandomintForRetry;
    static bool isretry;

    static GameManager& Instance();

    /// Whether the running level is lost: GameStatus is "Loose".
    [[nodiscard]] bool level_lost() const { return GameStatus == kLostStatus; }

    /// One objective done: counts Objectives down (never below 0) and has the level checked.
    void TaskComplete();
    /// The level is lost. Only the first report of a level counts; later ones are only logged.
    void GameLoose(std::int32_t reasonIndex);
    void SwitchPlayer(std::int32_t index, bool active);
    void PauseTimer();
    void ResumeTimer();

  private:
    GameManager() = default;

    static std::unique_ptr<GameManager> instance;
    static const bool class_wide_reset_registered;
};

/// The player's per-frame loss report. The caller has already set the health slider to
/// `hit_points`; at 0 or less the slider's object is hidden and the loss reported, again on every
/// frame while it lasts.
void report_player_frame(float hit_points, engine::SceneObject* health_slider_object);

/// The player's death, reported before the shooter kit's own death handling runs.
void report_player_death();

}  // namespace sortie::core
