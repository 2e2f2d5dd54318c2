#include "app/autoplay_command.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/autoplay_bot.hpp"
#include "app/content_dir.hpp"
#include "app/headless_game.hpp"
#include "platform/storage/json.hpp"

namespace sortie::app {
namespace {

/// Far more frames than any campaign needs: a run that gets here is stuck, not slow.
constexpr std::uint64_t kFrameLimit = 50'000'000;

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << seconds;
    return text.str();
}

std::string progress_line(const LevelAttempt& attempt) {
    return "level " + std::to_string(attempt.level) + ": " + (attempt.won ? "won" : "lost") + ", " +
           std::to_string(attempt.kills) + " kills, " + std::to_string(attempt.coins) + " coins, " +
           seconds_text(attempt.game_seconds) + " s of game time";
}

void print_table(const AutoplayBot& bot, std::int32_t balance, std::ostream& out) {
    out << '\n'
        << std::left << std::setw(7) << "Level" << std::setw(8) << "Result" << std::right
        << std::setw(7) << "Kills" << std::setw(11) << "Headshots" << std::setw(8) << "Coins"
        << std::setw(13) << "Game time" << '\n';
    for (const LevelAttempt& attempt : bot.attempts()) {
        out << std::left << std::setw(7) << attempt.level << std::setw(8)
            << (attempt.won ? "won" : "lost") << std::right << std::setw(7) << attempt.kills
            << std::setw(11) << attempt.headshots << std::setw(8) << attempt.coins << std::setw(11)
            << seconds_text(attempt.game_seconds) << " s\n";
    }
    if (bot.attempts().empty()) {
        out << "(no level was played)\n";
    }
    out << "Shop: " << bot.rewarded() << " coins rewarded, " << bot.spent() << " spent; balance "
        << balance << " coins.\n";
    if (!bot.note().empty()) {
        out << bot.note() << '\n';
    }
}

void print_json(const AutoplayOptions& options, const AutoplayBot& bot, std::int32_t balance,
                double wall_seconds, std::ostream& out) {
    storage::Json levels = storage::Json::array();
    for (const LevelAttempt& attempt : bot.attempts()) {
        storage::Json entry = storage::Json::object();
        entry["level"] = attempt.level;
        entry["result"] = attempt.won ? "won" : "lost";
        entry["kills"] = attempt.kills;
        entry["headshots"] = attempt.headshots;
        entry["coins"] = attempt.coins;
        entry["game_seconds"] = std::round(attempt.game_seconds * 1000.0) / 1000.0;
        levels.push_back(std::move(entry));
    }
    storage::Json report = storage::Json::object();
    report["seed"] = options.seed;
    report["levels"] = std::move(levels);
    report["rewarded"] = bot.rewarded();
    report["spent"] = bot.spent();
    report["balance"] = balance;
    report["wall_seconds"] = std::round(wall_seconds * 1000.0) / 1000.0;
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
    AutoplayBot bot(plan);

    std::int32_t balance = 0;
    {
        HeadlessGame game(HeadlessSettings{options.data_dir, options.scene_dir, options.seed,
                                           options.json ? &err : &out});
        game.boot("SplashScreen");
        for (std::uint64_t frame = 0; !bot.finished() && frame < kFrameLimit; ++frame) {
            game.step();
            bot.act(game.engine());
            if (const auto attempt = bot.take_finished_attempt(); attempt && options.progress) {
                err << progress_line(*attempt) << '\n';
            }
            if (game.engine().application().quit_requested) {
                break;
            }
        }
        balance = game.engine().preferences().get_int("coins", 0);
    }
    const double wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    if (options.json) {
        print_json(options, bot, balance, wall_seconds, out);
    } else {
        print_table(bot, balance, out);
    }
    if (!bot.failure().empty()) {
        err << "sortie autoplay: " << bot.failure() << '\n';
        return 1;
    }
    if (!bot.finished()) {
        err << "sortie autoplay: the run did not end within " << kFrameLimit << " frames\n";
        return 1;
    }
    return 0;
}

int run_without_display(const std::filesystem::path& data_dir, std::ostream& out,
                        std::ostream& err) {
    out << "No display found, so no window opens: the bot plays levels 1 to 3 headless instead "
           "(sortie autoplay --help for more).\n";
    AutoplayOptions options;
    options.data_dir = data_dir;
    options.scene_dir = default_scene_dir();
    options.progress = isatty(STDERR_FILENO) == 1;
    return run_autoplay(options, out, err);
}

}  // namespace sortie::app
