#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "core/level_controller.hpp"
#include "frontend/scenes.hpp"
#include "mission/game_dialogues.hpp"
#include "mission/game_over.hpp"
#include "mission/level_data.hpp"
#include "mission/player_attributes.hpp"
#include "mission/sfx_objects.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::mission {

/// A clock part in the "00" pattern: at least two digits, a minus sign ahead of them when
/// negative (-1 gives "-01").
[[nodiscard]] std::string two_digit(std::int32_t value);
/// "mm:ss" for a clock of `total_seconds`, each part truncated towards zero (6000 gives "100:00").
[[nodiscard]] std::string clock_text(std::int32_t total_seconds);

/// The level controller of the gameplay scene. The scene holds every level at once; the first run
/// turns it into the chosen level, then the controller counts the objectives down, runs the clock,
/// decides the verdict, shows the result, pays the coins and unlocks the next level.
class GameController : public engine::Component, public core::LevelController {
  public:
    static constexpr std::string_view kTypeName = "GameController";

    frontend::Scenes PreviousScene = frontend::Scenes::SplashScreen;
    frontend::Scenes NextScene = frontend::Scenes::SplashScreen;
    std::vector<Player_Attributes> Players;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    std::int32_t PlayableLevels = 100;
    std::vector<Level_Data> Levels;
    bool ReasonBased = false;
    std::vector<GameOver> States;
    float GameWinDelay = 0.0f;
    float GameLooseDelay = 0.0f;
    std::int32_t SequenceID = 0;

    // Run-time values.
    engine::ObjectRef PlayerMain;
    engine::ObjectRef AudioSource_Parent;
    engine::ObjectRef FX_AudioSource;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::string time;
    std::int32_t currentLevel = 0;
    /// 1-based from the session until the first player switch, the active player's 0-based index
    /// from then on.
    std::int32_t currentPlayer = 0;
    std::int32_t FinishCount = 0;
    bool isTimerEnabled = false;
    std::int32_t Rewardamount = 0;
    bool TimerPaused = false;
    engine::LoadOperation async;
    std::int32_t StartLevel = 1;
    std::int32_t StartPlayer = 1;
    std::int32_t ObjectivesLeft = 0;
    float LevelTime = 0.0f;
    std::int32_t reward = 0;
    float TimePerct = 0.0f;

    // Start-up.
    void InitializeGame();
    void InitializeAudio(const engine::ObjectRef& obj, const std::string& name);
    void InitializeLevel();
    void SpawnPlayers();
    void ActivateLevel();
    void SetPlayerPosition(const engine::ObjectRef& Player, const engine::ObjectRef& Position);
    void SwitchPlayer(std::int32_t PlayerIndex, bool isActive) override;
    void DeactivatePlayer(std::int32_t PlayerIndex, bool isActive);
    void SwitchControls();
    void ActivatePlayer(std::int32_t PlayerIndex);

    // Objectives, clock and verdict.
    void OnLevelCheck(std::int32_t reasonIndex) override;
    void ActivateFinishPoint();
    void ShowInstruction();
    void GameTimer();
    void SetGameOverReason(std::int32_t reasonIndex);
    void DisableAudio();
    void UpdateLevel();
    void SetTimerPaused(bool paused) override { TimerPaused = paused; }

    // Result and rewards.
    engine::Sequence OnLevelStatus();
    void GiveRewards();
    std::int32_t CalculateRewardAmount(std::int32_t index);

    // In-level commands.
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void shopscene();
    void autoshoting();
    void noauto();
    engine::Sequence LevelStart();
    engine::Sequence LevelStartNEXT();
    engine::Sequence LevelStartHOME();

    /// The kit player found at start-up, whose health slider the level drives.
    [[nodiscard]] kits::ShooterPlayer* player() const { return player_.get(); }
    /// The finish point of the objective the player is on now, while it is shown; nullptr
    /// between objectives, once they are all done and outside a level.
    [[nodiscard]] engine::SceneObject* current_finish_point() const;
    /// Whether `object` is a finish point of the level being played, shown or not.
    [[nodiscard]] bool is_finish_point(const engine::SceneObject& object) const;
    /// Whether a check has already found the level won or lost.
    [[nodiscard]] bool level_decided() const { return verdict_ != Verdict::open; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    enum class Verdict { open, won, lost };

    /// The current level's entry, or nullptr (reported once) when the list has none for it.
    [[nodiscard]] Level_Data* level();
    /// The current level's entry, or nullptr, without a report.
    [[nodiscard]] const Level_Data* level_quietly() const;
    [[nodiscard]] engine::SceneObject* health_slider_object() const;
    void show_health_slider(bool shown) const;
    void play_on_effects_source(const engine::SoundClip& clip) const;
    void fill_result_slots(const engine::ObjectRef& panel, std::string_view panel_name,
                           std::string_view headshot_path) const;
    void leave_through_loading_screen(std::string_view scene) const;
    /// How far one frame takes the delay before a result panel.
    [[nodiscard]] double result_delay_step() const;

    engine::Ref<kits::ShooterPlayer> player_;
    Verdict verdict_ = Verdict::open;
    /// Set while the pause menu holds the game.
    bool paused_ = false;
    /// Mutable: a const look at the scene may still find a gap to report once.
    mutable core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::mission
