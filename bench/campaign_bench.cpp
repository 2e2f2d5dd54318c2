// The whole campaign played headless by the autoplay bot, as `sortie autoplay --levels 1-19` runs
// it: the real scene files, the real save file and preference store in a scratch directory.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/autoplay_bot.hpp"
#include "app/process_usage.hpp"
#include "game/content_dir.hpp"
#include "game/headless_game.hpp"
#include "temp_dir.hpp"

namespace {

void BM_CampaignLevels1To19(benchmark::State& state) {
    double game_seconds = 0.0;
    double wall_seconds = 0.0;
    std::size_t attempts = 0;
    std::size_t won = 0;
    const double cpu_start = sortie::app::cpu_seconds();
    for (auto _ : state) {
        const sortie::testing::TempDir dir;
        sortie::app::BotPlan plan;
        plan.first_level = 1;
        plan.last_level = 19;
        plan.seed = 7;
        sortie::app::AutoplayBot bot(plan);
        const auto start = std::chrono::steady_clock::now();
        sortie::game::HeadlessGame game(
            {dir.path() / "data", sortie::game::default_scene_dir(), plan.seed, nullptr});
        game.boot("SplashScreen");
        while (!bot.finished()) {
            game.step();
            bot.act(game.engine());
        }
        wall_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        game_seconds += game.engine().clock().scaled_now;
        attempts = bot.attempts().size();
        won = 0;
        for (const auto& attempt : bot.attempts()) {
            won += attempt.won ? 1 : 0;
        }
        if (const auto& stopped = bot.stopped()) {
            state.SkipWithError(stopped->reason.c_str());
            break;
        }
    }
    state.counters["game_s_per_wall_s"] = wall_seconds > 0.0 ? game_seconds / wall_seconds : 0.0;
    // Wall time also waits on the disk: every preference set and save is flushed before it
    // returns. Game seconds per CPU second is the game's own speed.
    const double cpu = sortie::app::cpu_seconds() - cpu_start;
    state.counters["game_s_per_cpu_s"] = cpu > 0.0 ? game_seconds / cpu : 0.0;
    state.counters["game_seconds"] = game_seconds / static_cast<double>(state.iterations());
    state.counters["peak_rss_MiB"] = static_cast<double>(sortie::app::peak_resident_kib()) / 1024.0;
    state.counters["attempts"] = static_cast<double>(attempts);
    state.counters["levels_won"] = static_cast<double>(won);
}
BENCHMARK(BM_CampaignLevels1To19)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
