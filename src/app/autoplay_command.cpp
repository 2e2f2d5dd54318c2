/*
 * Plays game levels with a bot in a headless game and reports how the attempts went, as a table or
 * as one JSON object. Each turn of the main loop steps the game, lets the bot act on the engine,
 * and records the machine cost of an attempt once the bot hands it over. The bot keeps the
 * attempts and the loop keeps their costs, so the JSON report joins the two lists by position. The
 * balance and the game clock are read while the game still exists; the report and the exit status
 * follow after it is gone.
 */
#include "app/autoplay_command.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay_bot.hpp"
#include "app/process_usage.hpp"
#include "core/pref_keys.hpp"
#include "core/save_load.hpp"
#include "game/content_dir.hpp"
#include "game/headless_game.hpp"
#include "platform/storage/json.hpp"

namespace sortie::app {
namespace {

/// Far more frames than any campaign needs: a run that gets here is stuck, not slow.
constexpr std::uint64_t kFrameLimit = 50'000'000;

/// What one attempt cost the machine: wall and processor time since the previous attempt ended
/// (its menus included) and the resident memory when it ended.
struct AttemptCost {
    double wall_seconds = 0.0;
    double cpu_seconds = 0.0;
    std::int64_t resident_kib = 0;
};

// Keeps three decimals for the JSON report: 1.23456 becomes 1234.56, rounds to 1235 and comes out
// as 1.235.
double rounded(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

// Fixed notation always shows one decimal: 75 gives "75.0", where a default stream would print
// "75".
std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << seconds;
    return text.str();
}

// A lost attempt still shows the coins it collected, marked as not paid. A win, or an attempt
// without coins, leaves nothing to mark.
std::string progress_line(const LevelAttempt& attempt) {
    return "level " + std::to_string(attempt.level) + ": " + (attempt.won ? "won" : "lost") + ", " +
           std::to_string(attempt.kills) + " kills, " + std::to_string(attempt.coins) + " coins" +
           (attempt.won || attempt.coins == 0 ? "" : " (not paid)") + ", " +
           seconds_text(attempt.game_seconds) + " s of game time";
}

void print_table(const AutoplayOptions& options, const AutoplayBot& bot,
                 const std::optional<RunStop>& stopped, std::int32_t balance, std::ostream& out) {
    // Header and rows both depend on this flag; if only one of them printed the extra column, all
    // the others would shift by 7.
    const bool rounds = options.rounds > 1;
    if (rounds) {
        out << std::left << std::setw(7) << "Round";
    }
    out << std::left << std::setw(7) << "Level" << std::setw(8) << "Result" << std::right
        << std::setw(7) << "Kills" << std::setw(11) << "Headshots" << std::setw(8) << "Coins"
        << std::setw(13) << "Game time" << '\n';
    for (const LevelAttempt& attempt : bot.attempts()) {
        if (rounds) {
            out << std::left << std::setw(7) << attempt.round;
        }
        // setw holds for the next item only, while left and right stay in force, so each row sets
        // its alignment anew. The time takes 11 columns and " s" takes 2, which together match the
        // 13 of the "Game time" heading.
        out << std::left << std::setw(7) << attempt.level << std::setw(8)
            << (attempt.won ? "won" : "lost") << std::right << std::setw(7) << attempt.kills
            << std::setw(11) << attempt.headshots << std::setw(8) << attempt.coins << std::setw(11)
            << seconds_text(attempt.game_seconds) << " s"
            << (attempt.won || attempt.coins == 0 ? "" : "  (coins not paid)") << '\n';
    }
    if (bot.attempts().empty()) {
        out << "(no level was played)\n";
    }
    out << "Shop: " << bot.rewarded() << " coins from rewarded ads, " << bot.free_coins()
        << " free coins, " << bot.spent() << " spent; balance " << balance << " coins.\n";
    if (stopped) {
        out << "The run stopped short at level " << stopped->level << ": " << stopped->reason
            << ".\n";
    }
}

void print_json(const AutoplayOptions& options, const AutoplayBot& bot,
                const std::optional<RunStop>& stopped, const std::vector<AttemptCost>& costs,
                std::int32_t balance, double game_seconds, double wall_seconds, std::ostream& out) {
    storage::Json levels = storage::Json::array();
    // costs[index] describes attempts()[index] only because run_autoplay appends one cost for each
    // attempt it takes; costs must not be reordered or filtered.
    for (std::size_t index = 0; index < bot.attempts().size(); ++index) {
        const LevelAttempt& attempt = bot.attempts()[index];
        storage::Json entry = storage::Json::object();
        if (options.rounds > 1) {
            entry["round"] = attempt.round;
        }
        entry["level"] = attempt.level;
        entry["result"] = attempt.won ? "won" : "lost";
        entry["kills"] = attempt.kills;
        entry["headshots"] = attempt.headshots;
        entry["coins"] = attempt.coins;
        // A loss with 12 coins gives "coins": 12 and "paid": false, so a reader has to check this
        // field before adding coins up.
        entry["paid"] = attempt.won;
        entry["game_seconds"] = rounded(attempt.game_seconds);
        // An attempt without a cost entry is still listed, just without the three machine figures.
        if (index < costs.size()) {
            entry["wall_seconds"] = rounded(costs[index].wall_seconds);
            entry["cpu_seconds"] = rounded(costs[index].cpu_seconds);
            entry["resident_kib"] = costs[index].resident_kib;
        }
        levels.push_back(std::move(entry));
    }
    storage::Json report = storage::Json::object();
    report["seed"] = options.seed;
    report["levels"] = std::move(levels);
    report["rewarded"] = bot.rewarded();
    report["free_coins"] = bot.free_coins();
    report["spent"] = bot.spent();
    storage::Json visits = storage::Json::object();
    for (const auto& [scene, count] : bot.scene_visits()) {
        visits[scene] = count;
    }
    report["scene_visits"] = std::move(visits);
    report["balance"] = balance;
    if (stopped) {
        // Each inner pair starts with a string, so the braces build an object and not an array.
        // After a run without a stop the key is absent, not null.
        report["stopped"] = {{"level", stopped->level}, {"reason", stopped->reason}};
    }
    report["wall_seconds"] = rounded(wall_seconds);
    report["game_seconds"] = rounded(game_seconds);
    out << report.dump() << '\n';
}

}  // namespace

int run_autoplay(const AutoplayOptions& options, std::ostream& out, std::ostream& err) {
    const auto wall_start = std::chrono::steady_clock::now();
    BotPlan plan;
    plan.first_level = options.first_level;
    plan.last_level = options.last_level;
    plan.skill = options.skill;
    plan.seed = options.seed;
    plan.rounds = options.rounds;
    plan.stop_after = options.stop_after;
    AutoplayBot bot(plan);
    std::vector<AttemptCost> costs;
    // The first attempt is measured from the start of the run, so it also carries the cost of
    // building and booting the game.
    auto attempt_start = wall_start;
    double attempt_cpu_start = cpu_seconds();

    std::int32_t balance = 0;
    double game_seconds = 0.0;
    std::string not_saved;
    {
        // The enclosing block ends the game's lifetime before anything is reported, so whatever
        // the report needs from the engine has to be copied out inside it.
        game::HeadlessGame game(
            game::HeadlessSettings{options.data_dir, options.scene_dir, options.seed, options.log});
        game.boot("SplashScreen");
        // finished() is tested before each step, so no further frame is played once the bot is
        // done.
        for (std::uint64_t frame = 0; !bot.finished() && frame < kFrameLimit; ++frame) {
            game.step();
            bot.act(game.engine());
            if (const auto attempt = bot.take_finished_attempt()) {
                // One reading of each clock closes this attempt and opens the next, so no time is
                // lost or counted twice between them.
                const auto now = std::chrono::steady_clock::now();
                const double cpu_now = cpu_seconds();
                costs.push_back({std::chrono::duration<double>(now - attempt_start).count(),
                                 cpu_now - attempt_cpu_start, resident_kib()});
                attempt_start = now;
                attempt_cpu_start = cpu_now;
                if (options.progress) {
                    err << progress_line(*attempt) << '\n';
                }
            }
            // Tested after the attempt is collected, so one that ends in the very frame that asks
            // to quit still gets its cost entry.
            if (game.engine().application().quit_requested) {
                break;
            }
            // Playing on while nothing is kept would show wins the player never gets.
            not_saved = core::SaveLoad::SavingFailure();
            if (!not_saved.empty()) {
                break;
            }
        }
        // Every way out of the loop passes here, so a run that stops early still reports its
        // balance and game time.
        balance = game.engine().preferences().get_int(core::kCoins, core::kCoinsDefault);
        // The whole session's game clock: menus and level endings as well as the fighting.
        game_seconds = game.engine().clock().scaled_now;
    }
    // Taken after the game's block has closed, so shutting the game down counts towards the run
    // but not towards an attempt.
    const double wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    // A session that cannot save ends the run wherever it is, and that is the stop to report.
    std::optional<RunStop> stopped = bot.stopped();
    // This replaces a stop the bot may have recorded itself, so both the report and the error line
    // name the saving failure.
    if (!not_saved.empty()) {
        stopped = RunStop{bot.target_level(),
                          "Progress is not being saved, so the run stops: " + not_saved};
    }
    if (options.json) {
        print_json(options, bot, stopped, costs, balance, game_seconds, wall_seconds, out);
    } else {
        print_table(options, bot, stopped, balance, out);
    }
    // stopped surely holds a value here, because the same condition filled it above.
    if (!not_saved.empty()) {
        err << "[error] " << stopped->reason << '\n';
        return 1;
    }
    if (stopped) {
        err << "sortie autoplay: the run stopped short at level " << stopped->level << ": "
            << stopped->reason << '\n';
        return 1;
    }
    if (!bot.finished()) {
        err << "sortie autoplay: the run did not end within " << kFrameLimit << " frames\n";
        return 1;
    }
    return 0;
}

int run_without_display(const std::filesystem::path& data_dir, const game::LogOutput& log,
                        std::ostream& out, std::ostream& err) {
    out << "No display found, so no window opens: the bot plays levels 1 to 3 headless instead "
           "(sortie autoplay --help for more).\n";
    // The levels "1 to 3" in the message come from the defaults of AutoplayOptions, so the two
    // have to change together.
    AutoplayOptions options;
    options.data_dir = data_dir;
    options.scene_dir = game::default_scene_dir();
    // With the error stream redirected to a file or pipe, the progress lines stay off.
    options.progress = isatty(STDERR_FILENO) == 1;
    options.log = log;
    return run_autoplay(options, out, err);
}

}  // namespace sortie::app
