#pragma once

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "game/engine_setup.hpp"

namespace sortie::app {

/// What `sortie balance` and `sortie balance merge` were asked for.
struct BalanceFlags {
    /// Empty: every level of the gameplay scene.
    std::string levels;
    std::uint64_t seeds = 100;
    std::string skills = "0.3,0.5,0.7";
    int jobs = 0;
    std::string shard = "1/1";
    std::string json;
    std::string plot;
    std::string scene_dir;
    std::vector<std::string> merge_files;
    std::string merge_json;
    std::string merge_plot;
};

/// Adds `balance` and its `merge` subcommand.
CLI::App* add_balance_command(CLI::App& app, BalanceFlags& flags);

/// `sortie balance`: plays each level with N seeds at each skill on every core and prints a table
/// per level (win rate, attempts, median game time, coins paid); --json keeps every play, --plot
/// draws the difficulty and coin curves. With `merge`, joins the --json files of several shards.
/// Returns 0, 1 on a failure (a play that got stuck, a file that cannot be written or read), 2 on
/// bad usage.
int run_balance(const CLI::App& balance, const BalanceFlags& flags, std::ostream& out,
                std::ostream& err, bool err_is_terminal);

}  // namespace sortie::app
