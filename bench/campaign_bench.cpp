// The whole campaign played headless by the autoplay bot, as `sortie autoplay --levels 1-19` runs
// it: the real scene files, the real save file and preference store in a scratch directory, the
// game's log lines written out as the command writes them. And frames of one level with the fight
// under way, played by the same bot.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>

#include "app/autoplay_bot.hpp"
#include "app/process_usage.hpp"
#include "core/game_manager.hpp"
#include "game/content_dir.hpp"
#include "game/headless_game.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"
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
        // The command prints every log line; a file stands in for its standard error.
        std::ofstream log(dir / "autoplay.log");
        sortie::app::BotPlan plan;
        plan.first_level = 1;
        plan.last_level = 19;
        plan.seed = 7;
        sortie::app::AutoplayBot bot(plan);
        const auto start = std::chrono::steady_clock::now();
        sortie::game::HeadlessGame game({dir.path() / "data", sortie::game::default_scene_dir(),
                                         plan.seed, sortie::game::LogOutput{&log}});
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
    state.counters["attempts"] = static_cast<double>(attempts);
    state.counters["levels_won"] = static_cast<double>(won);
}
BENCHMARK(BM_CampaignLevels1To19)->Unit(benchmark::kSecond)->Iterations(1);

namespace engine = sortie::engine;

std::size_t live_enemies(const engine::Engine& world) {
    std::size_t live = 0;
    for (const auto* enemy : world.find_objects_of_type<sortie::kits::ShooterEnemy>()) {
        live += enemy->dead() ? 0 : 1;
    }
    return live;
}

std::int64_t shots_fired(const engine::Engine& world) {
    std::int64_t shots = 0;
    for (const auto* weapon : world.find_objects_of_type<sortie::kits::WeaponBehavior>()) {
        shots += weapon->shots_fired();
    }
    return shots;
}

// One frame of level range(0), the bot fighting in it, once enemies are on the field: their AI
// walks and strikes, the bot aims, walks and fires, the clock counts down. The bot plays every
// level before it to unlock it. Only the player's health and the clock are topped up between
// frames, so the fight, not the bot's luck, decides how long it lasts.
void BM_LevelFrameInFight(benchmark::State& state) {
    const auto level = static_cast<std::int32_t>(state.range(0));
    const sortie::testing::TempDir dir;
    sortie::app::BotPlan plan;
    plan.last_level = level;
    plan.seed = 7;
    sortie::app::AutoplayBot bot(plan);
    sortie::game::HeadlessGame game({dir.path() / "data", sortie::game::default_scene_dir(),
                                     plan.seed, sortie::game::LogOutput{}});
    engine::Engine& world = game.engine();
    game.boot("SplashScreen");
    const auto in_fight = [&] {
        return sortie::core::GameManager::Instance().CurrentLevel == level &&
               world.active_scene_name() == "GamePlay" && world.clock().scale > 0.0f &&
               world.find("Canvas/Briefing") == nullptr && live_enemies(world) > 0;
    };
    for (int frame = 0; frame < 2'000'000 && !bot.finished() && !in_fight(); ++frame) {
        game.step();
        bot.act(world);
    }
    auto* controller = world.find_object_of_type<sortie::mission::GameController>();
    if (!in_fight() || controller == nullptr) {
        state.SkipWithError("the bot never got into the fight");
        return;
    }
    const std::int32_t kills_before = sortie::mission::GamePlayManager::Totalkills;
    const std::int64_t shots_before = shots_fired(world);
    const double game_before = world.clock().scaled_now;
    double enemies = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        if (auto* player = world.find_object_of_type<sortie::kits::ShooterPlayer>()) {
            player->Heal(player->max_hit_points);
        }
        controller->LevelTime = std::max(controller->LevelTime, 60.0f);
        enemies += static_cast<double>(live_enemies(world));
        state.ResumeTiming();
        game.step();
        bot.act(world);
    }
    if (!sortie::core::GameManager::Instance().GameStatus.empty() ||
        world.active_scene_name() != "GamePlay") {
        state.SkipWithError("the level ended during the frames");
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["live_enemies"] = enemies / frames;
    state.counters["kills"] = sortie::mission::GamePlayManager::Totalkills - kills_before;
    state.counters["shots"] = static_cast<double>(shots_fired(world) - shots_before);
    state.counters["game_seconds"] = world.clock().scaled_now - game_before;
    state.counters["objects"] = static_cast<double>(world.object_count());
}
BENCHMARK(BM_LevelFrameInFight)->Arg(10)->Arg(19)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
