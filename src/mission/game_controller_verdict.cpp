// The level controller's objectives, clock, verdict, result panels and rewards.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "mission/clamped.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::mission {

namespace {

constexpr std::string_view kNoObjectives = "No Objectives have been defined in the inspector !";

// An unset reference is passed over without a report, so the optional scene objects of a level may
// stay empty.
void set_shown(const engine::ObjectRef& object, bool shown) {
    if (engine::SceneObject* target = object.get()) {
        target->set_active(shown);
    }
}

/// Truncation towards zero that stays defined for any float: NaN gives 0, and values beyond the
/// int range stop at its ends.
std::int32_t truncate_to_int(float value) {
    // NaN fails both range comparisons below and would reach the cast, where the conversion is
    // undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // A double holds both int limits exactly, while a float would round 2147483647 up to
    // 2147483648 and blur the upper test.
    const double truncated = std::trunc(static_cast<double>(value));
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(truncated);
}

bool is_lost() {
    return core::GameManager::Instance().level_lost();
}

}  // namespace

// Moves the level on by one check: with objectives left it shows the next finish point, otherwise
// it settles the verdict and starts OnLevelStatus. The session must already hold the new objective
// count or the loss before this is called.
void GameController::OnLevelCheck(std::int32_t reasonIndex) {
    auto& session = core::GameManager::Instance();
    // Copied ahead of the verdict test, so the count stays current even on checks that come after
    // the level is decided.
    ObjectivesLeft = session.Objectives;
    // The first verdict stands: a kill after a loss, or a loss while the win waits, must neither
    // pay the level again nor turn one result into the other.
    if (verdict_ != Verdict::open) {
        return;
    }
    Level_Data* data = level();
    const bool has_steps = data != nullptr && !data->Objectives.empty();

    if (session.Objectives >= 1 && !is_lost()) {
        if (has_steps) {
            ActivateFinishPoint();
        } else {
            engine::Log::warning(kNoObjectives);
        }
        return;
    }
    if (session.Objectives == 0) {
        // Set before the rewards and the sequence start, so a further check returns early and a
        // second OnLevelStatus cannot begin.
        verdict_ = Verdict::won;
        if (has_steps) {
            ActivateFinishPoint();
        } else {
            engine::Log::warning(kNoObjectives);
        }
        // This grades the remaining time into Rewardamount and logs it. The coins themselves are
        // paid later, in OnLevelStatus, from the gameplay manager.
        if (data != nullptr && data->GiveReward) {
            GiveRewards();
        }
        // The music objects go off before the clip starts, so the result sound is not played over
        // them.
        DisableAudio();
        play_on_effects_source(SFX_Elements.LevelCompleteSFX);
        start_sequence([this] { return OnLevelStatus(); });
        return;
    }
    if (is_lost()) {
        verdict_ = Verdict::lost;
        show_health_slider(false);
        DisableAudio();
        // The reason is filled in now, ahead of the failed panel, which waits for GameLooseDelay.
        // reasonIndex has no effect when ReasonBased is off.
        if (ReasonBased) {
            SetGameOverReason(reasonIndex);
        }
        play_on_effects_source(SFX_Elements.LevelFailedSFX);
        start_sequence([this] { return OnLevelStatus(); });
    }
}

// FinishCount is the number of steps already shown, because ShowInstruction raises it after each
// one. With three steps, the first call shows step 0 and leaves 1, the next two swap 0 for 1 and 1
// for 2, and a call at 3 only hides the last point.
void GameController::ActivateFinishPoint() {
    Level_Data* data = level();
    if (data == nullptr || data->Objectives.empty()) {
        return;
    }
    const auto& steps = data->Objectives;
    const auto count = static_cast<std::int64_t>(steps.size());
    const std::int64_t c = FinishCount;
    if (c <= 0) {
        set_shown(steps.front().FinishPoint, true);
        FinishCount = 0;
        ShowInstruction();
    } else if (c >= count) {
        // FinishCount is not raised here, so repeated calls past the end just hide the last point
        // again.
        set_shown(steps.back().FinishPoint, false);
    } else {
        set_shown(steps[static_cast<std::size_t>(c - 1)].FinishPoint, false);
        set_shown(steps[static_cast<std::size_t>(c)].FinishPoint, true);
        ShowInstruction();
    }
}

void GameController::ShowInstruction() {
    Level_Data* data = level();
    // The signed count is tested for below zero before the cast, which would turn a negative value
    // into a huge index.
    if (data == nullptr || FinishCount < 0 ||
        static_cast<std::size_t>(FinishCount) >= data->Objectives.size()) {
        return;
    }
    if (engine::Text* text = Game_Elements.InstructionText.get()) {
        text->text = data->Objectives[static_cast<std::size_t>(FinishCount)].Instruction;
    }
    // Raised even when there is no text object, since ActivateFinishPoint relies on this count to
    // find the next point.
    ++FinishCount;
}

// Each call takes one second off, so the clock runs at the pace of the calls. While TimerPaused is
// set, neither the time nor its text changes.
void GameController::GameTimer() {
    if (TimerPaused) {
        return;
    }
    auto& session = core::GameManager::Instance();
    // The time freezes once the level is lost or no objectives remain, which keeps the remainder
    // for CalculateRewardAmount to grade.
    if (LevelTime >= 0.0f && !is_lost() && session.Objectives >= 1) {
        LevelTime -= 1.0f;
    }
    const std::int32_t s = truncate_to_int(LevelTime);
    // 75 seconds give 1 and 15, and the text "01:15".
    minutes = s / 60;
    seconds = s % 60;
    time = clock_text(s);
    if (engine::Text* text = Game_Elements.Timer_txt.get()) {
        text->text = time;
    }
    // The last 15 seconds turn the text red and switch the countdown object on. Exactly 0 belongs
    // to the next branch.
    if (LevelTime > 0.0f && LevelTime <= 15.0f) {
        if (engine::Text* text = Game_Elements.Timer_txt.get()) {
            text->color = engine::Color::red();
        }
        set_shown(SFX_Elements.CountDown, true);
        if (session.Objectives <= 0) {
            set_shown(SFX_Elements.CountDown, false);
        }
    } else if (LevelTime == 0.0f && !is_lost() && session.Objectives >= 1) {
        // A whole number of seconds stepped down by 1.0 meets 0 exactly, so the call that takes 1
        // to 0 also reports the loss.
        set_shown(SFX_Elements.CountDown, false);
        session.GameLoose(0);
    }
}

void GameController::SetGameOverReason(std::int32_t reasonIndex) {
    // A bad index leaves the reason object, logo and text as they were.
    if (reasonIndex < 0 || static_cast<std::size_t>(reasonIndex) >= States.size()) {
        engine::Log::error("Game over reason for index " + std::to_string(reasonIndex) +
                           " does not exist !");
        return;
    }
    const GameOver& state = States[static_cast<std::size_t>(reasonIndex)];
    set_shown(Game_Elements.ReasonObject, true);
    if (engine::Image* logo = Game_Elements.GameOverLogo.get()) {
        logo->sprite = state.Icon;
    }
    if (engine::Text* text = Game_Elements.GameOverText.get()) {
        text->text = state.Reason;
    }
}

void GameController::DisableAudio() {
    for (const engine::ObjectRef& music : SFX_Elements.BGMusicLoops) {
        set_shown(music, false);
    }
}

void GameController::UpdateLevel() {
    core::SaveData* record = core::SaveData::Instance.get();
    if (record == nullptr) {
        engine::Log::error(
            "GameController.UpdateLevel: there is no save record; progress of level " +
            std::to_string(currentLevel) + " is not recorded");
        return;
    }
    // Ordered by mode, so mode m finds its own level counter at m - 1.
    std::int32_t* const progress[] = {&record->Level, &record->Level2, &record->level3,
                                      &record->level4, &record->level5};
    for (std::int32_t m = 1; m <= 5; ++m) {
        std::int32_t& field = *progress[m - 1];
        // Only the level at the front of the active mode moves the record on. With Modes 2 and
        // Level2 at 4, finishing level 4 gives 5, while replaying level 3 changes and saves
        // nothing.
        if (record->Modes == m && currentLevel == field) {
            field = clamped_add(field, 1);
            core::SaveLoad::SaveProgress();
        }
    }
}

void GameController::play_on_effects_source(const engine::SoundClip& clip) const {
    engine::SceneObject* fx = FX_AudioSource.get();
    engine::AudioSource* source =
        fx != nullptr ? fx->get_component<engine::AudioSource>() : nullptr;
    if (source == nullptr) {
        gaps_.report("no effects sound source to play \"" + clip.name + "\" on");
        return;
    }
    source->play_one_shot(clip);
}

void GameController::fill_result_slots(const engine::ObjectRef& panel, std::string_view panel_name,
                                       std::string_view headshot_path) const {
    engine::SceneObject* root = panel.get();
    if (root == nullptr) {
        gaps_.report("the result panel " + std::string(panel_name),
                     "is not set; its figures are not shown");
        return;
    }
    const std::int32_t headshots = GamePlayManager::HeadShoots;
    const std::int32_t kills = GamePlayManager::Totalkills;
    // Two headshots count as one extra kill and an odd one is dropped: 7 kills with 3 headshots
    // give (7 + 1) * 100 = 800. The 64-bit sum keeps large counts from overflowing.
    const std::int64_t figure = (static_cast<std::int64_t>(kills) + headshots / 2) * 100;
    const std::pair<std::string_view, std::string> slots[] = {
        {headshot_path, std::to_string(headshots)},
        {"Title/TotalKills", std::to_string(kills)},
        {"Title/Reward", std::to_string(figure)},
    };
    for (const auto& [path, value] : slots) {
        // A slot that is not found costs only its own figure; the others are still filled.
        engine::SceneObject* slot = root->find_child(path);
        engine::Text* text =
            slot != nullptr ? slot->get_component_in_children<engine::Text>(true) : nullptr;
        if (text == nullptr) {
            gaps_.report("the result panel " + std::string(panel_name),
                         "has no text at \"" + std::string(path) + "\"; that figure is not shown");
            continue;
        }
        text->text = value;
    }
}

double GameController::result_delay_step() const {
    // A clock held still by the briefing, not by the player's pause, must not hold the result
    // back for ever: the delay then runs on real time.
    if (engine::Time::scale() <= 0.0f && !paused_) {
        return engine::Time::real_delta();
    }
    // Game time stands still while the pause menu holds the scale at zero, so a result panel does
    // not come up over it.
    return engine::Time::delta();
}

engine::Sequence GameController::OnLevelStatus() {
    cancel_scheduled();
    core::GameManager::Instance().PauseTimer();
    set_shown(SFX_Elements.CountDown, false);

    if (is_lost()) {
        // The tolerance keeps a rounding remainder from costing one more frame. A delay of 0 skips
        // the loop and shows the panel at once.
        for (double waited = 0.0; waited + engine::kClockTolerance < GameLooseDelay;) {
            co_await engine::wait::next_frame();
            waited += result_delay_step();
        }
        set_shown(Game_Elements.LevelFailed, true);
        fill_result_slots(Game_Elements.LevelFailed, "LevelFailed", "Title/HeadshootBg");
        co_await engine::wait::scaled_seconds(6.0);
        co_return;
    }

    // Progress is saved before the delay, so leaving the scene during the wait does not lose it.
    UpdateLevel();
    for (double waited = 0.0; waited + engine::kClockTolerance < GameWinDelay;) {
        co_await engine::wait::next_frame();
        waited += result_delay_step();
    }
    // The last playable level has its own panel and, further down, no next level to unlock.
    const bool final_level = currentLevel == PlayableLevels;
    const engine::ObjectRef& panel =
        final_level ? Game_Elements.FinalComplete : Game_Elements.LevelComplete;
    set_shown(panel, true);
    fill_result_slots(panel, final_level ? "FinalComplete" : "LevelComplete", "Title/HeadShootBg");

    {
        // The enclosing braces end the batch before the closing wait; the co_await must stay
        // outside them.
        auto& prefs = engine::preferences();
        // The level's pay and the next level's unlock reach the disk together, before the wait.
        const auto batch = prefs.batch();
        // Without a manager this stays 0 and the balance is written back with nothing added.
        std::int32_t earned = 0;
        if (GamePlayManager* manager = GamePlayManager::instance.get()) {
            earned = manager->Coins();
        } else {
            gaps_.report("no gameplay manager in this scene; the level's coins cannot be paid");
        }
        prefs.set_int(core::kCoins,
                      clamped_add(prefs.get_int(core::kCoins, core::kCoinsDefault), earned));
        if (!final_level) {
            const std::int32_t unlocked =
                prefs.get_int(core::kCurrentlevel, core::kCurrentlevelDefault);
            // With level 7 as the newest unlocked, winning 7 unlocks 8, while winning 3 again
            // leaves 7. This preference is kept apart from the per-mode counters of UpdateLevel.
            if (core::GameManager::Instance().CurrentLevel == unlocked) {
                prefs.set_int(core::kCurrentlevel, clamped_add(unlocked, 1));
                engine::Log::info(
                    "here us =" +
                    std::to_string(prefs.get_int(core::kCurrentlevel, core::kCurrentlevelDefault)));
            }
        }
    }
    co_await engine::wait::scaled_seconds(6.0);
}

void GameController::GiveRewards() {
    Level_Data* data = level();
    if (data == nullptr) {
        return;
    }
    // Positions are 1-based levels over a 0-based list, so level 3 needs at least three brackets
    // and reads the one at index 2.
    if (currentLevel < 1 || static_cast<std::size_t>(currentLevel) > data->RewardLevels.size()) {
        gaps_.report(
            "level " + std::to_string(currentLevel) + " has no reward bracket at position " +
            std::to_string(static_cast<std::int64_t>(currentLevel) - 1) + " (RewardLevels holds " +
            std::to_string(data->RewardLevels.size()) + "); no time reward is graded");
        return;
    }
    // This bracket supplies the number of rewards and their types; the amounts come from the
    // bracket that CalculateRewardAmount picks by time.
    const auto& rewards = data->RewardLevels[static_cast<std::size_t>(currentLevel - 1)].RewardInfo;
    if (rewards.empty()) {
        engine::Log::error("No rewards have been defined in the inspector !");
        return;
    }
    for (std::size_t i = 0; i < rewards.size(); ++i) {
        const std::string_view type = engine::enum_name(rewards[i].RewardType);
        if (type.empty()) {
            continue;
        }
        // Overwritten on each pass, so it ends as the last graded amount and not as a sum.
        Rewardamount = CalculateRewardAmount(static_cast<std::int32_t>(i));
        engine::Log::info("Reward # " + std::to_string(i) + "-> " + std::to_string(Rewardamount) +
                          " " + std::string(type));
    }
}

std::int32_t GameController::CalculateRewardAmount(std::int32_t index) {
    Level_Data* data = level();
    if (data == nullptr) {
        return reward;
    }
    const double limit = static_cast<double>(data->Minutes) * 60.0 + data->Seconds;
    // Written as a negation so that NaN is turned away too, along with the zero that would break
    // the division below.
    if (!(limit > 0.0)) {
        gaps_.report("level " + std::to_string(currentLevel) +
                     " has no time limit to grade its time reward against");
        return reward;
    }
    // The share of the limit still left: 30 seconds of a 2-minute level give 25.
    TimePerct = LevelTime / static_cast<float>(limit) * 100.0f;
    // Whole percentages leave no gap between neighbouring brackets: with 0 to 33 and 34 to 66, a
    // value of 33.9 becomes 33 and falls in the first.
    const std::int32_t p = truncate_to_int(TimePerct);
    for (std::size_t b = 0; b < data->RewardLevels.size(); ++b) {
        const Reward_Data& bracket = data->RewardLevels[b];
        if (bracket.MinTime > p || p > bracket.MaxTime) {
            continue;
        }
        if (index < 0 || static_cast<std::size_t>(index) >= bracket.RewardInfo.size()) {
            gaps_.report("reward bracket " + std::to_string(b) + " of level " +
                         std::to_string(currentLevel) + " has no reward at position " +
                         std::to_string(index));
            continue;
        }
        // The search goes on after a match, so the last fitting bracket wins where ranges overlap.
        // If none fits, reward keeps the value it had before the call.
        reward = bracket.RewardInfo[static_cast<std::size_t>(index)].RewardAmount;
    }
    return reward;
}

}  // namespace sortie::mission
