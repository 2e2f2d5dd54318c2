/*
 * Plays levels many times over several skills and seeds and sums the plays up in a table, with
 * optional result and plot files. run_balance checks the flags, has run_sweep play the tasks and
 * passes the results to report; run_merge reads its results from earlier JSON files and ends in
 * the same report. There the results are sorted before they are summarized, so the order in which
 * plays or files came in does not show. Level, skill and seed together identify a play, and
 * merging uses that key to refuse the same play twice.
 */
#include "app/balance_command.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/balance_plot.hpp"
#include "app/balance_sweep.hpp"
#include "app/scene_levels.hpp"
#include "app/scratch_dir.hpp"
#include "game/content_dir.hpp"
#include "platform/storage/files.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

// Rounds to the given number of decimals: 66.667 gives "67" with 0 decimals and "66.7" with 1.
std::string fixed(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// The default stream format drops trailing zeros, so 0.7 prints as "0.7". It keeps six significant
// digits, so skills that differ only beyond those look alike in the output.
std::string skill_text(double skill) {
    std::ostringstream text;
    text << skill;
    return text.str();
}

// Returns the skills in the order given, or nothing if a single item is bad: "0.3,0.7" gives two
// values, while "0.3,x" and "0.3,0.3" give none. A repeated skill would produce the same play keys
// twice.
std::optional<std::vector<double>> parse_skills(const std::string& text) {
    std::vector<double> skills;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        double value = 0.0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // The end check refuses trailing characters, as in "0.5x". Writing the lower bound as
        // !(value >= 0.0) also refuses NaN, which from_chars can parse and which value < 0.0 would
        // let through.
        if (error != std::errc() || end != item.data() + item.size() || !(value >= 0.0) ||
            value > 1.0 || std::find(skills.begin(), skills.end(), value) != skills.end()) {
            return std::nullopt;
        }
        skills.push_back(value);
    }
    // getline yields no empty item after a final comma, so "0.3," would otherwise pass as "0.3".
    // An empty item in the middle, as in "0.3,,0.5", already fails in from_chars.
    if (skills.empty() || text.ends_with(',')) {
        return std::nullopt;
    }
    return skills;
}

// Reads "2/4" as k = 2 and n = 4, and returns nothing unless 1 <= k <= n.
std::optional<std::pair<std::int32_t, std::int32_t>> parse_shard(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    std::int32_t k = 0;
    std::int32_t n = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto first = std::from_chars(begin, begin + slash, k);
    const auto second = std::from_chars(begin + slash + 1, end, n);
    // Both numbers must use up their whole side of the first slash. In "2/4/8" the second number
    // stops at the next slash, short of the end, so the text is refused.
    if (first.ec != std::errc() || first.ptr != begin + slash || second.ec != std::errc() ||
        second.ptr != end || k < 1 || n < 1 || k > n) {
        return std::nullopt;
    }
    return std::pair{k, n};
}

void print_table(const std::vector<BalanceRow>& rows, std::ostream& out) {
    out << std::left << std::setw(7) << "Level" << std::setw(7) << "Skill" << std::right
        << std::setw(7) << "Plays" << std::setw(7) << "Won" << std::setw(10) << "Attempts"
        << std::setw(13) << "Median time" << std::setw(12) << "Coins paid" << '\n';
    std::int32_t level = 0;
    for (const BalanceRow& row : rows) {
        // Expects rows of one level to stand next to each other: the level is printed on the first
        // of them and left blank on the rest.
        const bool first_of_level = row.level != level;
        level = row.level;
        // The percent sign is joined to the number before setw applies, so the two are padded as
        // one 7-wide field. A win rate of 2 in 3 shows as "67%". As in the header, the time's 11
        // columns and the " s" make 13.
        out << std::left << std::setw(7) << (first_of_level ? std::to_string(row.level) : "")
            << std::setw(7) << skill_text(row.skill) << std::right << std::setw(7) << row.plays
            << std::setw(7) << fixed(100.0 * row.win_rate(), 0) + "%" << std::setw(10)
            << fixed(row.mean_attempts, 2) << std::setw(11) << fixed(row.median_game_seconds, 1)
            << " s" << std::setw(12) << fixed(row.mean_coins_paid, 0) << '\n';
    }
    if (rows.empty()) {
        out << "(nothing was played)\n";
    }
}

/// Writes the results, and what they are of, for `balance merge` or another tool to read.
void write_results(const fs::path& file, const storage::Json& about,
                   const std::vector<BalanceResult>& results) {
    // Works on a copy, so the caller's description stays free of the results. Its keys end up
    // beside "results", the one key run_merge reads back.
    storage::Json document = about;
    document["results"] = results_json(results);
    storage::write_file_atomic(file, document.dump(1) + "\n");
}

/// Where a result stands in a sweep, for finding the same play twice.
using PlayKey = std::tuple<std::int32_t, double, std::uint64_t>;

// The skill is compared exactly as a double, so two shards match only if their skills parsed to
// the same value.
PlayKey key_of(const BalanceResult& result) {
    return {result.task.level, result.task.skill, result.task.seed};
}

// Orders by level, then skill, then seed, which is what print_table needs to show each level once.
// The order is fully settled only while no two results share a key, because std::sort may leave
// equal ones either way round.
void sort_results(std::vector<BalanceResult>& results) {
    std::sort(results.begin(), results.end(),
              [](const BalanceResult& a, const BalanceResult& b) { return key_of(a) < key_of(b); });
}

/// The table, the files asked for, and the exit status for a set of results.
int report(std::vector<BalanceResult> results, const storage::Json& about,
           const std::string& json_file, const std::string& plot_file, std::ostream& out,
           std::ostream& err) {
    // results was taken by value, so sorting it here leaves the caller's data alone. summarize,
    // the JSON file and the search for the first stopped play all see this same order.
    sort_results(results);
    const std::vector<BalanceRow> rows = summarize(results);
    print_table(rows, out);
    int status = 0;
    if (!json_file.empty()) {
        // A file that cannot be written sets the status but does not end the report: the table is
        // already out, and the plot and the stopped plays still get their turn.
        try {
            write_results(json_file, about, results);
        } catch (const std::exception& error) {
            err << "sortie balance: the results were not written: " << error.what() << '\n';
            status = 1;
        }
    }
    if (!plot_file.empty()) {
        try {
            draw_balance_plot(rows, plot_file);
        } catch (const std::exception& error) {
            err << "sortie balance: " << error.what() << '\n';
            status = 1;
        }
    }
    const auto stopped = std::count_if(results.begin(), results.end(),
                                       [](const BalanceResult& r) { return !r.stopped.empty(); });
    if (stopped > 0) {
        // Only the first stopped play in sorted order is described; the line after the loop gives
        // the total, so a sweep with many stuck plays does not flood the error stream.
        for (const BalanceResult& result : results) {
            if (!result.stopped.empty()) {
                err << "sortie balance: level " << result.task.level << ", skill "
                    << skill_text(result.task.skill) << ", seed " << result.task.seed
                    << " stopped short: " << result.stopped << '\n';
                break;
            }
        }
        err << "sortie balance: " << stopped << " of " << results.size()
            << " plays stopped short; the table counts them as lost\n";
        status = 1;
    }
    return status;
}

/// A bar on the terminal that redraws itself at most a few times a second.
class ProgressBar {
  public:
    // Keeps a reference to the stream, which must outlive the bar. The elapsed time counts from
    // this construction, not from the first update.
    ProgressBar(std::ostream& err, std::size_t total) : err_(err), total_(total) {}
    void update(std::size_t done) {
        const auto now = std::chrono::steady_clock::now();
        // The last update skips the 100 ms limit, otherwise the full bar and its closing line
        // break could be lost.
        if (done < total_ && now - drawn_at_ < std::chrono::milliseconds(100)) {
            return;
        }
        drawn_at_ = now;
        constexpr std::size_t kWidth = 40;
        // Multiplying before dividing keeps the integer result useful: 25 of 100 plays give 25 *
        // 40 / 100 = 10 marks, while 25 / 100 first would give 0. A total of 0 shows a full bar
        // instead of dividing by zero. done must not exceed total_, or kWidth - filled would wrap
        // around.
        const std::size_t filled = total_ == 0 ? kWidth : done * kWidth / total_;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        // The carriage return moves back to the start of the line, so each drawing covers the one
        // before. Without the flush the bar could sit in the stream's buffer.
        err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
             << done << '/' << total_ << " plays, " << fixed(seconds, 0) << " s" << std::flush;
        if (done == total_) {
            err_ << '\n';
        }
    }

  private:
    std::ostream& err_;
    std::size_t total_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_at_{};
};

// Reads all files before reporting anything, so one bad file or one repeated play ends the merge
// with status 1 and no table or output file.
int run_merge(const BalanceFlags& flags, std::ostream& out, std::ostream& err) {
    std::vector<BalanceResult> results;
    std::map<PlayKey, std::string> seen;
    storage::Json about = storage::Json::object();
    about["merged"] = storage::Json::array();
    for (const std::string& name : flags.merge_files) {
        std::optional<std::string> text;
        try {
            text = storage::read_file(name, 256U << 20U);
        } catch (const std::exception& error) {
            err << "sortie balance merge: " << error.what() << '\n';
            return 1;
        }
        if (!text) {
            err << "sortie balance merge: there is no file " << name << '\n';
            return 1;
        }
        // With exceptions turned off, broken JSON comes back as a discarded value. That is not an
        // object, so it falls through to the message set on the next line.
        const storage::Json document = storage::Json::parse(*text, nullptr, false);
        std::string problem = "it is not a JSON object";
        std::optional<std::vector<BalanceResult>> read;
        if (document.is_object() && document.contains("results")) {
            read = results_from_json(document["results"], problem);
        }
        if (!read) {
            err << "sortie balance merge: " << name << " is not a balance result file: " << problem
                << '\n';
            return 1;
        }
        for (BalanceResult& result : *read) {
            // emplace leaves an existing entry alone, so on a clash at->second still names the
            // file that brought the play first. Naming one file twice is caught the same way, at
            // its first result.
            const auto [at, fresh] = seen.emplace(key_of(result), name);
            if (!fresh) {
                err << "sortie balance merge: level " << result.task.level << ", skill "
                    << skill_text(result.task.skill) << ", seed " << result.task.seed
                    << " is in both " << at->second << " and " << name
                    << "; each shard must be merged once\n";
                return 1;
            }
            results.push_back(std::move(result));
        }
        about["merged"].push_back(name);
    }
    return report(std::move(results), about, flags.merge_json, flags.merge_plot, out, err);
}

}  // namespace

// The options keep references into flags, so flags must stay alive and in place until the command
// line is parsed. The returned command is the one run_balance later asks whether merge was given.
CLI::App* add_balance_command(CLI::App& app, BalanceFlags& flags) {
    CLI::App* balance = app.add_subcommand(
        "balance",
        "Play each level many times at several skills and show how often it is won, how long it "
        "takes and what it pays");
    balance
        ->add_option("--levels", flags.levels,
                     "Play levels A to B (default: every level of the gameplay scene)")
        ->type_name("A-B");
    balance->add_option("--seeds", flags.seeds, "Play each level with seeds 1 to N (default: 100)")
        ->type_name("N")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1'000'000}).description(""));
    balance
        ->add_option("--skill", flags.skills,
                     "The bot's skills to play at, from 0 to 1, separated by commas (default: "
                     "0.3,0.5,0.7)")
        ->type_name("S,S,...");
    // 0 is allowed because it is the default and means one worker per core, which run_balance
    // works out.
    balance
        ->add_option("--jobs", flags.jobs,
                     "Play on J worker processes at once (default: one per core)")
        ->type_name("J")
        ->check(CLI::Range(0, 4096).description(""));
    balance
        ->add_option("--shard", flags.shard,
                     "Play only slice K of N of the seeds, to spread a sweep over machines "
                     "(join the --json files with balance merge)")
        ->type_name("K/N");
    balance->add_option("--json", flags.json, "Also write every play to FILE")->type_name("FILE");
    balance
        ->add_option("--plot", flags.plot,
                     "Draw the difficulty and coin curves into FILE (.png or .svg)")
        ->type_name("FILE");
    balance
        ->add_option("--scene-dir", flags.scene_dir,
                     "Play the scene files in DIR instead of the shipped ones")
        ->type_name("DIR");
    balance->footer(
        "Each play starts a fresh player at the level's briefing with the starting gun and plays "
        "up to three attempts, retrying from the failure panel. The table gives per level and "
        "skill: the share of plays won, the mean attempts, the median game time of all attempts "
        "together, and the mean coins a play paid (a lost play pays nothing). The same seeds give "
        "the same table, whatever --jobs or --shard. Plays run in a scratch directory under "
        "$TMPDIR (else /dev/shm, else /tmp); no data directory is touched.");

    CLI::App* merge = balance->add_subcommand(
        "merge", "Join the --json files of several shards into one table (and --json, --plot)");
    merge->add_option("FILE", flags.merge_files, "The --json files of the shards, each once")
        ->type_name("")
        ->required();
    merge->footer(
        "Each play must come from one file only: a seed found twice means a shard was given "
        "twice, and nothing is merged.");
    // merge has its own fields for --json and --plot, so values given to balance itself never
    // reach the merge.
    merge->add_option("--json", flags.merge_json, "Write the joined plays to FILE")
        ->type_name("FILE");
    merge
        ->add_option("--plot", flags.merge_plot,
                     "Draw the difficulty and coin curves into FILE (.png or .svg)")
        ->type_name("FILE");
    return balance;
}

// Checks every flag before the first play, so a typing error costs no sweep. Flag mistakes return
// 2, failures return 1.
int run_balance(const CLI::App& balance, const BalanceFlags& flags, std::ostream& out,
                std::ostream& err, bool err_is_terminal) {
    // CLI11 throws if there is no such subcommand, so balance has to be the command that
    // add_balance_command built.
    const CLI::App* merge = balance.get_subcommand("merge");
    if (merge->parsed()) {
        if (!flags.merge_plot.empty()) {
            // Checked before the files are read, so an unusable plot name is reported before any
            // merging work.
            if (const auto problem = plot_format_problem(flags.merge_plot)) {
                err << "sortie balance merge: " << *problem << '\n';
                return 2;
            }
        }
        return run_merge(flags, out, err);
    }
    const auto usage = [&err](const std::string& problem) {
        err << "sortie balance: " << problem << '\n';
        return 2;
    };
    SweepPlan plan;
    const fs::path scene_dir =
        flags.scene_dir.empty() ? game::default_scene_dir() : fs::path(flags.scene_dir);
    const auto shipped = shipped_level_count(scene_dir);
    std::string levels = flags.levels;
    if (levels.empty()) {
        // Only the default range needs the level count. With --levels given, an unknown count is
        // accepted and the upper bound below is not checked.
        if (!shipped || *shipped < 1) {
            err << "sortie balance: " << (scene_dir / "GamePlay.json").string()
                << " shows no level to play; name them with --levels\n";
            return 1;
        }
        levels = "1-" + std::to_string(*shipped);
    }
    const auto range = parse_level_range(levels);
    if (!range) {
        return usage("--levels takes A-B with 1 <= A <= B (or a single level), not \"" + levels +
                     "\"");
    }
    // With 10 shipped levels, "5-12" is refused because 12 > 10.
    if (shipped && range->second > *shipped) {
        return usage("--levels " + levels + " goes beyond the levels of " +
                     (scene_dir / "GamePlay.json").string() + ", which has levels 1-" +
                     std::to_string(*shipped));
    }
    const auto skills = parse_skills(flags.skills);
    if (!skills) {
        return usage("--skill takes numbers from 0 to 1 separated by commas, each once, not \"" +
                     flags.skills + "\"");
    }
    const auto shard = parse_shard(flags.shard);
    if (!shard) {
        return usage("--shard takes K/N with 1 <= K <= N, not \"" + flags.shard + "\"");
    }
    if (!flags.plot.empty()) {
        if (const auto problem = plot_format_problem(flags.plot)) {
            return usage(*problem);
        }
    }
    plan.first_level = range->first;
    plan.last_level = range->second;
    plan.seeds = flags.seeds;
    plan.skills = *skills;
    plan.shard = shard->first;
    plan.shards = shard->second;
    // hardware_concurrency may return 0 when the number of cores is unknown; max turns that into
    // one worker.
    const int jobs = flags.jobs > 0
                         ? flags.jobs
                         : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));

    const std::vector<BalanceTask> tasks = plan.tasks();
    const auto started = std::chrono::steady_clock::now();
    std::vector<BalanceResult> results;
    {
        // The block limits the scratch directory's lifetime to the sweep. The results are declared
        // outside it because the report still needs them.
        const ScratchDir scratch("sortie-balance");
        ProgressBar bar(err, tasks.size());
        try {
            results = run_sweep(tasks, jobs, scene_dir, scratch.path(), [&](std::size_t done) {
                // On a redirected error stream the redraws would pile up as carriage returns, so
                // the bar is drawn on a terminal only.
                if (err_is_terminal) {
                    bar.update(done);
                }
            });
        } catch (const std::exception& error) {
            err << "sortie balance: " << error.what() << '\n';
            return 1;
        }
    }
    // Measured before the report, so writing files and drawing the plot do not count as playing
    // time.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    storage::Json about = storage::Json::object();
    // Two numbers in braces become a JSON array, so levels 1 to 3 are stored as [1,3]; "shard"
    // below has the same form.
    about["levels"] = {plan.first_level, plan.last_level};
    about["seeds"] = plan.seeds;
    about["skills"] = plan.skills;
    about["shard"] = {plan.shard, plan.shards};
    const int status = report(std::move(results), about, flags.json, flags.plot, out, err);
    // Printed even when report returned 1, after any error messages about files or stopped plays.
    out << tasks.size() << " plays (levels " << plan.first_level << "-" << plan.last_level << ", "
        << plan.seeds << " seeds" << (plan.shards > 1 ? ", shard " + flags.shard : "") << ", "
        << skills->size() << (skills->size() == 1 ? " skill" : " skills") << ") in "
        << fixed(seconds, 1) << " s on "
        << std::min<std::size_t>(jobs, std::max<std::size_t>(tasks.size(), 1))
        << " worker processes.\n";
    return status;
}

}  // namespace sortie::app
