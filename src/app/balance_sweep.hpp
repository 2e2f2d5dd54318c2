#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/json.hpp"

namespace sortie::app {

/// One play of one level by one kind of player.
struct BalanceTask {
    std::int32_t level = 1;
    double skill = 0.7;
    std::uint64_t seed = 1;
};

/// How the play went: up to three attempts, as a player who retries from the failure panel.
struct BalanceResult {
    BalanceTask task;
    bool won = false;
    std::int32_t attempts = 0;
    /// Game time of every attempt together.
    double game_seconds = 0.0;
    /// Coins the win paid into the balance; nothing when the level was not won.
    std::int32_t coins_paid = 0;
    /// Set when the play could not go on (a scene that never moved on).
    std::string stopped;
};

/// What a sweep plays: levels A to B, seeds 1 to N (or one shard of them), each skill.
struct SweepPlan {
    std::int32_t first_level = 1;
    std::int32_t last_level = 1;
    std::uint64_t seeds = 100;
    std::vector<double> skills{0.3, 0.5, 0.7};
    /// Shard K of N takes the seeds s with (s - 1) % N == K - 1.
    std::int32_t shard = 1;
    std::int32_t shards = 1;

    [[nodiscard]] std::vector<BalanceTask> tasks() const;
};

/// One row of the table: one level at one skill.
struct BalanceRow {
    std::int32_t level = 0;
    double skill = 0.0;
    std::int32_t plays = 0;
    std::int32_t wins = 0;
    double mean_attempts = 0.0;
    double median_game_seconds = 0.0;
    double mean_coins_paid = 0.0;

    [[nodiscard]] double win_rate() const { return plays > 0 ? double(wins) / plays : 0.0; }
};

/// Plays one task headless in a fresh data directory at `data_dir` (removed first): the session
/// starts in the gameplay scene at the task's level, and the bot plays up to three attempts.
[[nodiscard]] BalanceResult play_balance_task(const BalanceTask& task,
                                              const std::filesystem::path& scene_dir,
                                              const std::filesystem::path& data_dir);

/// Plays every task on `jobs` worker processes, each taking the next task as it finishes one;
/// `progress` hears of each result as it comes. The results come back in task order, so the same
/// tasks give the same results whatever the number of workers.
[[nodiscard]] std::vector<BalanceResult> run_sweep(
    const std::vector<BalanceTask>& tasks, int jobs, const std::filesystem::path& scene_dir,
    const std::filesystem::path& scratch, const std::function<void(std::size_t done)>& progress);

/// The table, ordered by level and skill.
[[nodiscard]] std::vector<BalanceRow> summarize(const std::vector<BalanceResult>& results);

[[nodiscard]] storage::Json results_json(const std::vector<BalanceResult>& results);
/// Reads what results_json wrote; an error message when it is not such a list.
[[nodiscard]] std::optional<std::vector<BalanceResult>> results_from_json(const storage::Json& json,
                                                                          std::string& error);

}  // namespace sortie::app
