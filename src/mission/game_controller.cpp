/*
 * Runs one level of the gameplay scene. On start it copies the chosen level and player from the
 * session, hides the screens, players and finish points, then places the player, keeps only the
 * current level's objects and starts the timer if the level has one. The rest serves buttons:
 * pausing, changing the firing mode and leaving for another scene. Level numbers count from 1
 * while the Levels and Players lists count from 0, so conversions happen at each lookup.
 */
#include "mission/game_controller.hpp"

#include <algorithm>

#include <cstdint>
#include <string>

#include "core/game_manager.hpp"
#include "frontend/fake_loading_script.hpp"
#include "mission/clamped.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/camera_control.hpp"
#include "platform/kits/shooter/weapons.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission {

namespace {

void set_shown(const engine::ObjectRef& object, bool shown) {
    if (engine::SceneObject* target = object.get()) {
        target->set_active(shown);
    }
}

// The three settings change together because alpha only hides the controls; without the other two,
// invisible buttons would still take touches.
void set_controls(const Player_Attributes& player, bool on) {
    if (engine::CanvasGroup* controls = player.PlayerControls.get()) {
        controls->alpha = on ? 1.0f : 0.0f;
        controls->interactable = on;
        controls->blocks_raycasts = on;
    }
}

std::string player_missing(std::int32_t index) {
    return "Player at Index->" + std::to_string(index) +
           " has not been assigned in the inspector !";
}

}  // namespace

// Pads to two digits with the sign kept in front: 7 gives "07", -7 gives "-07" and 123 stays
// "123". The value is widened first because the smallest 32-bit integer has no positive
// counterpart in 32 bits.
std::string two_digit(std::int32_t value) {
    const std::int64_t wide = value;
    const std::int64_t magnitude = wide < 0 ? -wide : wide;
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    return wide < 0 ? "-" + digits : digits;
}

// 125 seconds gives 2 and 5, so "02:05". Minutes are not folded into hours: 6000 seconds gives
// "100:00".
std::string clock_text(std::int32_t total_seconds) {
    return two_digit(total_seconds / 60) + ":" + two_digit(total_seconds % 60);
}

// The lookup for queries that may be repeated: it returns null for a level outside the list
// without reporting it, where level() reports the gap.
const Level_Data* GameController::level_quietly() const {
    if (currentLevel >= 1 && static_cast<std::size_t>(currentLevel) <= Levels.size()) {
        return &Levels[static_cast<std::size_t>(currentLevel - 1)];
    }
    return nullptr;
}

engine::SceneObject* GameController::current_finish_point() const {
    const Level_Data* data = level_quietly();
    // The instruction of the objective under way has been shown, which moved the count past it.
    if (data == nullptr || FinishCount < 1 ||
        static_cast<std::size_t>(FinishCount) > data->Objectives.size()) {
        return nullptr;
    }
    engine::SceneObject* point =
        data->Objectives[static_cast<std::size_t>(FinishCount - 1)].FinishPoint.get();
    // A finish point that is hidden, by itself or through a parent, does not count as current.
    return point != nullptr && point->active_in_hierarchy() ? point : nullptr;
}

// Matches by object identity against each objective of the level, whether or not its point is
// active or its turn has come.
bool GameController::is_finish_point(const engine::SceneObject& object) const {
    const Level_Data* data = level_quietly();
    if (data == nullptr) {
        return false;
    }
    return std::any_of(
        data->Objectives.begin(), data->Objectives.end(),
        [&](const Objectives_Info& step) { return step.FinishPoint.get() == &object; });
}

Level_Data* GameController::level() {
    if (currentLevel >= 1 && static_cast<std::size_t>(currentLevel) <= Levels.size()) {
        return &Levels[static_cast<std::size_t>(currentLevel - 1)];
    }
    gaps_.report("Levels", "has no entry for level " + std::to_string(currentLevel) +
                               " (it holds " + std::to_string(Levels.size()) +
                               " levels); the level runs without its own data");
    return nullptr;
}

// Goes through the player found in on_start, so before that, or in a scene without a player or
// slider, it gives null and show_health_slider does nothing.
engine::SceneObject* GameController::health_slider_object() const {
    kits::ShooterPlayer* kit_player = player_.get();
    if (kit_player == nullptr) {
        return nullptr;
    }
    engine::Slider* slider = kit_player->health_slider.get();
    return slider != nullptr ? &slider->object() : nullptr;
}

void GameController::show_health_slider(bool shown) const {
    if (engine::SceneObject* slider = health_slider_object()) {
        slider->set_active(shown);
    }
}

// The order matters. InitializeLevel hides the players and finish points, so it has to come before
// SpawnPlayers and ActivateFinishPoint, which show them again. ActivateLevel sets LevelTime, so
// the timer is scheduled last.
void GameController::on_start() {
    auto& session = core::GameManager::Instance();
    // Found before InitializeGame, which shows the health slider through this reference.
    player_ = engine::Engine::current().find_object_of_type<kits::ShooterPlayer>(true);
    session.GameStatus.clear();
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    // These are copies: a later change to the session's level, as in NextLevel, does not affect
    // the level being played.
    currentLevel = session.CurrentLevel;
    currentPlayer = session.CurrentPlayer;
    StartLevel = session.CurrentLevel;
    StartPlayer = session.CurrentPlayer;

    const Level_Data* data = level();
    // A level without data counts as untimed, so its timer display is hidden and GameTimer is not
    // scheduled.
    isTimerEnabled = data != nullptr && data->isTimeBased;
    set_shown(Game_Elements.Timer, isTimerEnabled);

    if (!session.Initialized) {
        InitializeGame();
    }
    InitializeLevel();
    InitializeAudio({}, "FX_AudioSource");
    // Looks up by name the object that InitializeAudio has just created, so the two names must
    // stay equal.
    FX_AudioSource = engine::Engine::current().find("FX_AudioSource");
    SpawnPlayers();
    ActivateLevel();
    if (data != nullptr && !data->Objectives.empty()) {
        ActivateFinishPoint();
    }
    if (isTimerEnabled) {
        schedule_repeating("GameTimer", 0.0, 1.0, [this] { GameTimer(); });
    }
}

void GameController::InitializeGame() {
    frontend::InitializeGame();
    show_health_slider(true);
}

// Creates an object with the given name and an AudioSource under "SFXController". The object
// parameter is not used.
void GameController::InitializeAudio(const engine::ObjectRef& /*obj*/, const std::string& name) {
    engine::Engine& world = engine::Engine::current();
    engine::SceneObject* parent = world.find("SFXController");
    AudioSource_Parent = parent;
    if (parent == nullptr) {
        gaps_.report(
            "the scene has no object named \"SFXController\"; the effects sound source \"" + name +
            "\" is made at the scene root");
    }
    engine::SceneObject& created = world.create_object(name, parent);
    // Only a parented source is moved, onto its parent's position and rotation; one made at the
    // scene root keeps the placement it was created with.
    if (parent != nullptr) {
        created.transform().set_position_and_rotation(parent->transform().position(),
                                                      parent->transform().rotation());
    }
    created.add_component<engine::AudioSource>().priority = 128;
}

void GameController::InitializeLevel() {
    engine::Time::set_scale(5.0f);
    set_shown(Game_Elements.LevelComplete, false);
    set_shown(Game_Elements.FinalComplete, false);
    set_shown(Game_Elements.LevelFailed, false);
    set_shown(Game_Elements.GameExit, false);
    set_shown(Game_Elements.LoadingScreen, false);
    set_shown(Game_Elements.PauseMenu, false);
    set_shown(Game_Elements.HelpScreen, false);
    if (engine::Slider* fill = Game_Elements.FillBar.get()) {
        fill->set_value(0.0f);
    }
    set_shown(Game_Elements.autoshot, true);
    set_shown(Game_Elements.notautoshot, false);

    // An empty list is logged but does not stop the setup; SpawnPlayers later returns early for
    // it.
    if (Players.empty()) {
        engine::Log::error("No Players have been assigned in the inspector !");
    }
    for (const Player_Attributes& player : Players) {
        set_shown(player.PlayerObject, false);
        set_controls(player, false);
    }

    Level_Data* data = level();
    if (data == nullptr) {
        return;
    }
    if (data->Objectives.empty()) {
        engine::Log::error("No Objectives have been defined in the inspector !");
    }
    // Used only in the warnings below, which number levels and objectives from 1: entry 0 is
    // reported as "Objective->1".
    const std::int32_t session_level = core::GameManager::Instance().CurrentLevel;
    for (std::size_t j = 0; j < data->Objectives.size(); ++j) {
        const Objectives_Info& step = data->Objectives[j];
        set_shown(step.FinishPoint, false);
        if (step.Instruction.empty()) {
            engine::Log::warning("Please write insctruction for Level->" +
                                 std::to_string(session_level) + " Objective->" +
                                 std::to_string(j + 1) + " in the inspector !");
        }
    }
    // Items are placed while the level's content may still be hidden; ActivateLevel shows it
    // afterwards.
    for (const ItemSpawner& item : data->Items) {
        SetPlayerPosition(item.Item, item.SpawnPoint);
    }
    if (data->GiveReward && data->RewardLevels.empty()) {
        engine::Log::error("No Rewards have been defined in the inspector !");
    }
}

// Places the primary player and makes it current, then places the secondary ones. An empty player
// list or a level without data ends it without a message here, since InitializeLevel has already
// logged both.
void GameController::SpawnPlayers() {
    const auto n = static_cast<std::int64_t>(Players.size());
    const Level_Data* data = level();
    if (n == 0 || data == nullptr) {
        return;
    }
    // currentPlayer still holds the session's number, which counts from 1, so player 1 is entry 0.
    // SwitchPlayer later overwrites it with an index counted from 0, so this must be worked out
    // first.
    const std::int64_t chosen = static_cast<std::int64_t>(currentPlayer) - 1;
    // A number past the list stops the whole method, secondary players included. One below 1 is
    // only an error further down, where the session's choice is actually used.
    if (chosen >= n) {
        engine::Log::error("Player->" + std::to_string(currentPlayer) +
                           " has not been assigned in the inspector !");
        return;
    }
    const std::int32_t p = data->PrimaryPlayer.PlayerIndex;
    // A bad primary index skips only the primary player; the secondary ones below are still
    // placed.
    if (p < 0 || p >= n) {
        engine::Log::error(player_missing(p));
    } else if (core::GameManager::Instance().SessionStatus == 1) {
        if (chosen < 0) {
            engine::Log::error("Player->" + std::to_string(currentPlayer) +
                               " has not been assigned in the inspector !");
        } else {
            SetPlayerPosition(Players[static_cast<std::size_t>(chosen)].PlayerObject,
                              data->PrimaryPlayer.SpawnPoint);
            SwitchPlayer(static_cast<std::int32_t>(chosen), true);
        }
    } else {
        SetPlayerPosition(Players[static_cast<std::size_t>(p)].PlayerObject,
                          data->PrimaryPlayer.SpawnPoint);
        SwitchPlayer(p, true);
    }

    if (!data->EnableSecondarySpawns) {
        return;
    }
    if (data->SecondaryPlayers.empty()) {
        engine::Log::warning("You have not specified any secondary players for Level->" +
                             std::to_string(currentLevel));
        return;
    }
    // Secondary players are only moved. They are not passed to SwitchPlayer, so their controls
    // stay off. A bad entry is logged and the next one is still handled.
    for (const PlayerSpawn& secondary : data->SecondaryPlayers) {
        const std::int32_t i = secondary.PlayerIndex;
        if (i == p) {
            engine::Log::error("Secondary player at Index->" + std::to_string(i) +
                               " already specified as primary !");
        } else if (i < 0 || i >= n) {
            engine::Log::error(player_missing(i));
        } else {
            SetPlayerPosition(Players[static_cast<std::size_t>(i)].PlayerObject,
                              secondary.SpawnPoint);
        }
    }
}

// Shows the current level's object and destroys the other levels' objects and primary spawn
// points. It runs after SpawnPlayers, which has already read the spawn point it needs.
void GameController::ActivateLevel() {
    engine::Engine& world = engine::Engine::current();
    for (std::size_t k = 0; k < Levels.size(); ++k) {
        Level_Data& entry = Levels[k];
        // Compared in 64 bits so that subtracting 1 cannot overflow at the smallest level number.
        // With a level outside the list no entry matches, and each entry's objects are destroyed.
        if (static_cast<std::int64_t>(k) == static_cast<std::int64_t>(currentLevel) - 1) {
            set_shown(entry.LevelObject, true);
            continue;
        }
        if (engine::SceneObject* spawn = entry.PrimaryPlayer.SpawnPoint.get()) {
            world.destroy(*spawn);
        }
        if (engine::SceneObject* content = entry.LevelObject.get()) {
            world.destroy(*content);
        }
    }
    auto& session = core::GameManager::Instance();
    // The objective count follows from the session's level: level 3 gives 5. The addition is held
    // at the integer limit.
    session.Objectives = clamped_add(session.CurrentLevel, 2);
    ObjectivesLeft = session.Objectives;
    const Level_Data* data = level();
    LevelTime =
        data != nullptr
            ? static_cast<float>(static_cast<std::int64_t>(data->Minutes) * 60 + data->Seconds)
            : 0.0f;
}

// Copies position and rotation, not scale or parent. If either object is missing, nothing moves
// and the error names the one at fault, the object to place first.
void GameController::SetPlayerPosition(const engine::ObjectRef& Player,
                                       const engine::ObjectRef& Position) {
    engine::SceneObject* target = Player.get();
    engine::SceneObject* spot = Position.get();
    if (target == nullptr || spot == nullptr) {
        engine::Log::error(std::string("GameController.SetPlayerPosition: ") +
                           (target == nullptr ? "the object to place" : "its spawn point") +
                           " is not set; nothing is moved");
        return;
    }
    target->transform().set_position_and_rotation(spot->transform().position(),
                                                  spot->transform().rotation());
}

// Makes the entry at PlayerIndex, counted from 0, the current player. An index outside the list
// changes nothing.
void GameController::SwitchPlayer(std::int32_t PlayerIndex, bool isActive) {
    if (PlayerIndex < 0 || static_cast<std::size_t>(PlayerIndex) >= Players.size()) {
        engine::Log::error("Player at index-> " + std::to_string(PlayerIndex) +
                           " does not exist !");
        return;
    }
    // Has to come before ActivatePlayer, which replaces PlayerMain; afterwards the previous player
    // could no longer be reached through it. With isActive false the previous player stays
    // visible.
    if (isActive) {
        set_shown(PlayerMain, false);
    }
    currentPlayer = PlayerIndex;
    SwitchControls();
    ActivatePlayer(currentPlayer);
}

// Hides whichever player is in PlayerMain; the index is ignored.
void GameController::DeactivatePlayer(std::int32_t /*PlayerIndex*/, bool isActive) {
    if (isActive) {
        set_shown(PlayerMain, false);
    }
}

// Reads currentPlayer as an index counted from 0, so it relies on SwitchPlayer having set it.
// Controls go on for that player and off for the others, but the other players' objects are not
// hidden here.
void GameController::SwitchControls() {
    for (std::size_t i = 0; i < Players.size(); ++i) {
        const bool current = static_cast<std::int64_t>(i) == currentPlayer;
        if (current) {
            set_shown(Players[i].PlayerObject, true);
        }
        set_controls(Players[i], current);
    }
}

// Also a button handler in its own right. Called that way it changes PlayerMain and shows the
// object, but leaves currentPlayer, the controls and the previous player as they are.
void GameController::ActivatePlayer(std::int32_t PlayerIndex) {
    if (PlayerIndex < 0 || static_cast<std::size_t>(PlayerIndex) >= Players.size()) {
        engine::Log::error("Player at index-> " + std::to_string(PlayerIndex) +
                           " does not exist !");
        return;
    }
    PlayerMain = Players[static_cast<std::size_t>(PlayerIndex)].PlayerObject;
    set_shown(PlayerMain, true);
}

// The target name is stored first, so it is in place by the time the loading screen becomes
// active.
void GameController::leave_through_loading_screen(std::string_view scene) const {
    frontend::FakeLoadingScript::sceneNameToLoad = std::string(scene);
    set_shown(Game_Elements.LoadingScreen, true);
}

// ResumeGame undoes each of these settings; a new one added here needs its counterpart there.
void GameController::PauseGame() {
    paused_ = true;
    engine::Time::set_scale(0.0f);
    engine::AudioListener::set_paused(true);
    show_health_slider(false);
    services::AdManager::ShowInterstitial();
}

void GameController::ResumeGame() {
    paused_ = false;
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    show_health_slider(true);
}

void GameController::RetryLevel() {
    // A static flag, so it outlives this scene and can be read once the level is loaded again.
    core::GameManager::isretry = true;
    leave_through_loading_screen(frontend::scene_name(NextScene));
    engine::Log::info("random" + std::to_string(core::GameManager::RandomintForRetry));
}

void GameController::NextLevel() {
    // On the last playable level the button does nothing: the session's level stays as it is, and
    // neither the loading screen nor an ad appears.
    if (currentLevel == PlayableLevels) {
        return;
    }
    auto& session = core::GameManager::Instance();
    // Advances the session only; level 4 becomes 5 there while this controller keeps playing 4
    // until the scene is replaced.
    session.CurrentLevel = clamped_add(session.CurrentLevel, 1);
    leave_through_loading_screen(frontend::scene_name(frontend::Scenes::LevelSelection));
    services::AdManager::ShowInterstitial();
}

void GameController::MainMenu() {
    leave_through_loading_screen(frontend::scene_name(PreviousScene));
    services::AdManager::ShowInterstitial();
}

void GameController::shopscene() {
    // Loads directly, without the loading screen or an ad, unlike the other ways out.
    engine::SceneLoader::load(frontend::scene_name(frontend::Scenes::PlayerSelection));
}

// Turns automatic fire on and leaves third person if the camera is in it. The two buttons are
// swapped so that the one shown offers the opposite mode.
void GameController::autoshoting() {
    if (auto* camera = engine::Engine::current().find_object_of_type<kits::CameraControl>(true);
        camera != nullptr && camera->thirdPersonActive) {
        camera->SetThirdPerson(false);
    }
    kits::WeaponBehavior::automatic_fire = true;
    set_shown(Game_Elements.notautoshot, true);
    set_shown(Game_Elements.autoshot, false);
}

// Turns automatic fire off and swaps the buttons back; the camera view is not changed.
void GameController::noauto() {
    kits::WeaponBehavior::automatic_fire = false;
    set_shown(Game_Elements.autoshot, true);
    set_shown(Game_Elements.notautoshot, false);
}

// Starts the load before showing the loading screen, then waits on the handle kept in `async`.
// LevelStartHOME does the same for PreviousScene.
engine::Sequence GameController::LevelStart() {
    async = engine::SceneLoader::load_in_background(frontend::scene_name(NextScene));
    set_shown(Game_Elements.LoadingScreen, true);
    co_await engine::wait::for_load(async);
}

engine::Sequence GameController::LevelStartHOME() {
    async = engine::SceneLoader::load_in_background(frontend::scene_name(PreviousScene));
    set_shown(Game_Elements.LoadingScreen, true);
    co_await engine::wait::for_load(async);
}

// Unlike NextLevel, this does not advance the session's level or check PlayableLevels.
engine::Sequence GameController::LevelStartNEXT() {
    async = engine::SceneLoader::load_in_background(
        frontend::scene_name(frontend::Scenes::LevelSelection));
    frontend::FakeLoadingScript::sceneNameToLoad = std::string(frontend::scene_name(NextScene));
    set_shown(Game_Elements.LoadingScreen, true);
    co_await engine::wait::for_load(async);
}

// StartLevel and StartPlayer are bound here, but on_start overwrites them from the session, so
// values stored for them do not last past the start.
void GameController::describe(engine::Fields& fields) {
    fields("PreviousScene", PreviousScene);
    fields("NextScene", NextScene);
    fields("Players", Players);
    fields("Game_Elements", Game_Elements);
    fields("SFX_Elements", SFX_Elements);
    fields("PlayableLevels", PlayableLevels);
    fields("Levels", Levels);
    fields("ReasonBased", ReasonBased);
    fields("States", States);
    fields("GameWinDelay", GameWinDelay);
    fields("GameLooseDelay", GameLooseDelay);
    fields("SequenceID", SequenceID);
    fields("FinishCount", FinishCount);
    fields("TimerPaused", TimerPaused);
    fields("StartLevel", StartLevel);
    fields("StartPlayer", StartPlayer);

    fields.handler("PauseGame", [this] { PauseGame(); });
    fields.handler("ResumeGame", [this] { ResumeGame(); });
    fields.handler("RetryLevel", [this] { RetryLevel(); });
    fields.handler("NextLevel", [this] { NextLevel(); });
    fields.handler("MainMenu", [this] { MainMenu(); });
    fields.handler("shopscene", [this] { shopscene(); });
    fields.handler("autoshoting", [this] { autoshoting(); });
    fields.handler("noauto", [this] { noauto(); });
    fields.handler("ActivatePlayer", [this](std::int32_t index) { ActivatePlayer(index); });
    // The coroutine methods are handed to start_sequence as a factory; calling one directly would
    // only return a Sequence that nobody keeps.
    fields.handler("LevelStart", [this] { start_sequence([this] { return LevelStart(); }); });
    fields.handler("LevelStartNEXT",
                   [this] { start_sequence([this] { return LevelStartNEXT(); }); });
    fields.handler("LevelStartHOME",
                   [this] { start_sequence([this] { return LevelStartHOME(); }); });
}

}  // namespace sortie::mission
