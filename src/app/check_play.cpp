/*
 * Plays one level headless with the autoplay bot and judges whether it can be won. play_level runs
 * play_seed once per seed, stopping at the first win or the first fault of the level itself; only
 * when every seed loses without such a fault is the level called unwinnable. Within a seed, each
 * frame steps the game, lets the bot act, collects log lines and then looks for an attempt result,
 * a missing panel or a stall. The collected lines are shared across the seeds of a level.
 */
#include "app/check_play.hpp"

#include <algorithm>
#include <sstream>
#include <system_error>

#include "app/autoplay_bot.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "game/headless_game.hpp"
#include "mission/game_controller.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/kits/shooter/enemy.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

/// Game seconds with objectives left, no enemy standing and no kill: the level has stalled.
constexpr double kStallSeconds = 60.0;
/// Real seconds a level may take to a verdict and its panel, at the headless frame rate.
constexpr double kLevelRealSeconds = 1200.0;
/// Real seconds from the verdict to its result panel.
constexpr double kResultRealSeconds = 60.0;

// An object that is missing counts as not shown, the same as an inactive one.
bool shown(const engine::Engine& engine, std::string_view path) {
    const engine::SceneObject* object = engine.find(path);
    return object != nullptr && object->active_in_hierarchy();
}

bool result_shown(const engine::Engine& engine) {
    return shown(engine, "Canvas/LevelComplete") || shown(engine, "Canvas/FinalComplete") ||
           shown(engine, "Canvas/LevelFailed");
}

// Adding a half before cutting off the fraction rounds to the nearest second: 29.6 reads "30".
std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << static_cast<long long>(seconds + 0.5);
    return text.str();
}

// Seeds 1, 2, 3 read "1, 2 and 3". The first entry is tested before the last, so a single seed
// gets no " and ".
std::string seed_list(const std::vector<std::uint64_t>& seeds) {
    std::string text;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == seeds.size() ? " and " : ", ") + std::to_string(seeds[i]);
    }
    return text;
}

/// The level's clock in seconds, when it has one.
std::optional<double> level_clock(const engine::Engine& engine, std::int32_t level) {
    const auto* controller = engine.find_object_of_type<mission::GameController>(true);
    if (controller == nullptr || level < 1 || std::cmp_greater(level, controller->Levels.size())) {
        return std::nullopt;
    }
    const mission::Level_Data& data = controller->Levels[static_cast<std::size_t>(level - 1)];
    if (!data.isTimeBased) {
        return std::nullopt;
    }
    return static_cast<double>(data.Minutes) * 60.0 + data.Seconds;
}

// `problem` outranks `won`: play_level reads it first, so a level won under the briefing is still
// reported.
struct SeedOutcome {
    bool won = false;
    std::optional<std::string> problem;  ///< A fault of the level, not of the player.
    std::int32_t kills = 0;
};

SeedOutcome play_seed(const fs::path& scene_dir, const fs::path& data_dir, std::int32_t level,
                      std::uint64_t seed, double skill, std::vector<engine::LogRecord>& lines) {
    std::error_code ignored;
    // Clears what the previous seed left, so each seed starts without its save. The error code
    // overload reports failures there instead of throwing.
    fs::remove_all(data_dir, ignored);
    game::HeadlessGame game(game::HeadlessSettings{data_dir, scene_dir, seed, game::LogOutput{}});
    engine::Engine& engine = game.engine();
    engine::EngineHost(engine).logger().enable_memory(true);
    engine.preferences().set_int(core::kCurrentlevel, level);

    BotPlan plan;
    plan.first_level = level;
    plan.last_level = level;
    plan.skill = skill;
    plan.seed = seed;
    plan.stop_after = 1;
    AutoplayBot bot(plan);

    core::GameManager& session = core::GameManager::Instance();
    // Set before the boot so the scene starts with this level, and again after it so the session
    // still names the level whatever the boot did to it.
    session.CurrentLevel = level;
    game.boot("GamePlay");
    session.CurrentLevel = level;

    SeedOutcome outcome;
    std::int32_t objectives = -1;
    double progress_at = engine.clock().scaled_now;
    std::optional<double> decided_at;
    bool decided_under_briefing = false;
    // Keeps each warning or error once, also across seeds, since `lines` belongs to the whole
    // level. Clearing afterwards keeps old records from being read again and drops the ones moved
    // from. It runs before the checks that can return, so the last frame's lines are not lost.
    const auto keep_lines = [&] {
        for (engine::LogRecord& record : engine.logger().records()) {
            if (record.level != engine::LogLevel::info &&
                std::find(lines.begin(), lines.end(), record) == lines.end()) {
                lines.push_back(std::move(record));
            }
        }
        engine::EngineHost(engine).logger().clear_records();
    };
    while (engine.clock().real_now < kLevelRealSeconds) {
        game.step();
        bot.act(engine);
        keep_lines();
        if (const auto attempt = bot.take_finished_attempt()) {
            outcome.won = attempt->won;
            outcome.kills = attempt->kills;
            if (decided_under_briefing) {
                outcome.problem = "ends before a player can act: it is " +
                                  std::string(attempt->won ? "won" : "lost") +
                                  " while the briefing is still up";
                // A lost level with a clock gets this more exact text in place of the general one.
                if (const auto clock = level_clock(engine, level); clock && !attempt->won) {
                    outcome.problem = "the clock (" + seconds_text(*clock) +
                                      " s) runs out while the briefing holds time";
                }
            }
            return outcome;
        }
        const bool decided = session.Objectives == 0 || session.GameStatus == "Loose";
        // Only the first decided frame is recorded. The briefing has to be sampled here, because
        // it may be gone by the time the bot reports the attempt.
        if (decided && !decided_at) {
            decided_at = engine.clock().real_now;
            decided_under_briefing = shown(engine, "Canvas/Briefing");
        }
        if (decided_at && !result_shown(engine) &&
            engine.clock().real_now - *decided_at > kResultRealSeconds) {
            outcome.problem = std::string("is ") + (session.Objectives == 0 ? "won" : "lost") +
                              " but its result panel does not show within " +
                              seconds_text(kResultRealSeconds) + " s";
            return outcome;
        }
        // Once decided, the stall check no longer applies; the loop only waits for the bot's
        // attempt or the panel limit.
        if (decided) {
            continue;
        }
        // The -1 start value makes the first count seen register as progress, which starts the
        // stall timer there.
        if (session.Objectives != objectives) {
            objectives = session.Objectives;
            progress_at = engine.clock().scaled_now;
        }
        const bool enemy_standing =
            std::ranges::any_of(engine.find_objects_of_type<kits::ShooterEnemy>(),
                                [](const kits::ShooterEnemy* enemy) { return !enemy->dead(); });
        // A living enemy restarts the timer, so a long fight is no stall. Only 60 scaled seconds
        // with no one standing and no change in Objectives count as one, which leaves room for
        // pauses between waves.
        if (enemy_standing) {
            progress_at = engine.clock().scaled_now;
        } else if (engine.clock().scaled_now - progress_at > kStallSeconds) {
            // Objectives counts what is left: on level 3, with 5 enemies and 2 objectives left,
            // the text says 3 of 5 are killed.
            const std::int32_t enemies = level + 2;
            outcome.problem = "stalls: " + std::to_string(enemies - session.Objectives) + " of " +
                              std::to_string(enemies) +
                              " enemies are killed and no enemy is left to fight";
            return outcome;
        }
        if (bot.finished()) {
            break;
        }
    }
    // Reached when time runs out or the bot finishes without an attempt to hand over. The bot's
    // own reason is preferred when it gave one.
    outcome.problem =
        bot.stopped() ? "does not reach a verdict: " + bot.stopped()->reason
                      : "does not reach a verdict within " + seconds_text(kLevelRealSeconds) + " s";
    return outcome;
}

}  // namespace

LevelPlay play_level(const fs::path& scene_dir, const fs::path& scratch, std::int32_t level,
                     const CheckPlay& play) {
    LevelPlay result;
    result.level = level;
    for (const std::uint64_t seed : play.seeds) {
        const SeedOutcome outcome =
            play_seed(scene_dir, scratch / "play", level, seed, play.skill, result.lines);
        // A fault of the level ends the check at once, even if an earlier seed merely lost,
        // because further seeds would not make the finding clearer.
        if (outcome.problem) {
            result.finding = DesignFinding{level_range(level, level), *outcome.problem};
            return result;
        }
        if (outcome.won) {
            return result;
        }
    }
    std::ostringstream skill;
    skill << play.skill;
    // Every seed lost in the ordinary way, so the finding names the skill and seeds needed to
    // repeat the result.
    result.finding =
        DesignFinding{level_range(level, level),
                      "cannot be won: a strong player (the bot at skill " + skill.str() +
                          ") loses it with seeds " + seed_list(play.seeds)};
    return result;
}

}  // namespace sortie::app
