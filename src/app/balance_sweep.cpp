/*
 * Plays game levels with a bot in forked worker processes and condenses the outcomes into table
 * rows. SweepPlan::tasks lays out the plays, run_sweep sends their indexes to the workers through
 * pipes, and each worker answers a play with one JSON line that the parent files under its index.
 * The same JSON entry format serves the pipes and the lists that results_json and
 * results_from_json convert. summarize then groups results by level and skill. While it runs,
 * run_sweep replaces the process's handlers for SIGINT, SIGTERM and SIGPIPE and uses one
 * process-wide interrupt flag.
 */
#include "app/balance_sweep.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>
#include <system_error>

#include "app/autoplay_bot.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "game/headless_game.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

/// Real seconds one play may take; the bot gives up on a stuck scene well before.
constexpr double kPlayRealSeconds = 4000.0;

// The entry leaves out "stopped" when it is empty, and result_from reads the missing key back as
// an empty string. A key added here must be read there too, or it is lost between worker and
// parent.
storage::Json result_json(const BalanceResult& result) {
    storage::Json entry = storage::Json::object();
    entry["level"] = result.task.level;
    entry["skill"] = result.task.skill;
    entry["seed"] = result.task.seed;
    entry["won"] = result.won;
    entry["attempts"] = result.attempts;
    // Kept to the millisecond: 12.34567 becomes 12345.67, rounds to 12346 and is stored as 12.346.
    // Worker answers pass through here as well, so the parent sees the rounded time.
    entry["game_seconds"] = std::round(result.game_seconds * 1000.0) / 1000.0;
    entry["coins_paid"] = result.coins_paid;
    if (!result.stopped.empty()) {
        entry["stopped"] = result.stopped;
    }
    return entry;
}

// A missing key makes at() throw and a wrong type makes get() throw; both end as nullopt rather
// than a half-filled result. Extra keys, such as the "task" a worker adds, are ignored.
std::optional<BalanceResult> result_from(const storage::Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    try {
        BalanceResult result;
        result.task.level = entry.at("level").get<std::int32_t>();
        result.task.skill = entry.at("skill").get<double>();
        result.task.seed = entry.at("seed").get<std::uint64_t>();
        result.won = entry.at("won").get<bool>();
        result.attempts = entry.at("attempts").get<std::int32_t>();
        result.game_seconds = entry.at("game_seconds").get<double>();
        result.coins_paid = entry.at("coins_paid").get<std::int32_t>();
        result.stopped = entry.value("stopped", "");
        return result;
    } catch (const storage::Json::exception&) {
        return std::nullopt;
    }
}

// A pipe may take only part of the text, so the loop drops what was written and sends the rest. An
// interrupted call is tried again; any other failure gives false, possibly after part of the text
// has gone out.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

/// Lines from a pipe, as they come.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}
    /// Reads what is there; false at the end of the pipe.
    bool fill() {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means that every write end of the pipe is closed. A read error is treated the
            // same way, as no more input.
            if (got <= 0) {
                return false;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
    }
    // Gives out one complete line without its newline. With "12\n3" pending it returns "12" and
    // keeps "3" until fill brings the rest; without a newline it returns nothing and changes
    // nothing.
    std::optional<std::string> next() {
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) {
            return std::nullopt;
        }
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }

  private:
    // Borrowed: the reader does not close it, so its owner must.
    int fd_;
    std::string pending_;
};

/// A worker: reads task numbers, one a line, and answers each with its result as a JSON line.
[[noreturn]] void work(int tasks_fd, int results_fd, const std::vector<BalanceTask>& tasks,
                       const fs::path& scene_dir, const fs::path& data_dir) {
    // Buffered lines are used up before the next read, since one read may bring several. The
    // parent ends the loop by closing its end of the task pipe, which makes fill return false.
    LineReader reader(tasks_fd);
    for (;;) {
        std::optional<std::string> line = reader.next();
        if (!line) {
            if (!reader.fill()) {
                break;
            }
            continue;
        }
        // The fork gave this process its own copy of the task list, so an index is enough to name
        // a task.
        const std::size_t index = std::stoul(*line);
        BalanceResult result = play_balance_task(tasks.at(index), scene_dir, data_dir);
        storage::Json answer = result_json(result);
        // result_json does not carry the index, and the parent needs it to find the slot of the
        // answer.
        answer["task"] = index;
        if (!write_all(results_fd, answer.dump() + "\n")) {
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(data_dir, ignored);
    // The worker is a copy of the parent: it leaves without running the parent's exit work.
    std::_Exit(0);
}

/// Set by an interrupt while the sweep runs, so the workers are stopped and the scratch directory
/// is removed before the command ends.
volatile std::sig_atomic_t interrupted = 0;

// Only sets a flag, because little else may be done inside a signal handler. The loop in run_sweep
// reads the flag and does the stopping.
extern "C" void on_interrupt(int /*signal*/) {
    interrupted = 1;
}

// The parent's side of one worker. A value of -1 marks a descriptor already closed or a process
// already waited for, which lets stop_all pass over it. While busy is true, one task is out and
// its answer has not come.
struct Worker {
    pid_t pid = -1;
    int tasks_fd = -1;
    int results_fd = -1;
    std::unique_ptr<LineReader> reader;
    bool busy = false;
};

// Takes a copy because it sorts. For 4, 1, 3, 2 the sorted middle pair is 2 and 3, giving 2.5; for
// 5, 1, 3 the middle value is 3.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

// The order is level, then skill, then seed, and run_sweep returns its results in the same order.
std::vector<BalanceTask> SweepPlan::tasks() const {
    std::vector<BalanceTask> out;
    for (std::int32_t level = first_level; level <= last_level; ++level) {
        for (const double skill : skills) {
            for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
                // With three shards, shard 2 takes seeds 2, 5, 8 and so on: (5 - 1) % 3 is 1,
                // which equals 2 - 1. The shard count is the divisor, so it must be at least 1.
                if (static_cast<std::int64_t>((seed - 1) % static_cast<std::uint64_t>(shards)) ==
                    shard - 1) {
                    out.push_back({level, skill, seed});
                }
            }
        }
    }
    return out;
}

BalanceResult play_balance_task(const BalanceTask& task, const fs::path& scene_dir,
                                const fs::path& data_dir) {
    std::error_code ignored;
    fs::remove_all(data_dir, ignored);
    BalanceResult result;
    result.task = task;

    game::HeadlessGame game(
        game::HeadlessSettings{data_dir, scene_dir, task.seed, game::LogOutput{}});
    engine::Engine& engine = game.engine();
    // The level is open, as it is for a player who reached it.
    engine.preferences().set_int(core::kCurrentlevel, task.level);
    // First and last level are the same, which confines the bot to the task's level.
    BotPlan plan;
    plan.first_level = task.level;
    plan.last_level = task.level;
    plan.skill = task.skill;
    plan.seed = task.seed;
    AutoplayBot bot(plan);
    // Set before boot, so the level is in place while the scene starts, and again after it, so the
    // steps below begin with the task's level whatever boot did to the value.
    core::GameManager::Instance().CurrentLevel = task.level;
    game.boot("GamePlay");
    core::GameManager::Instance().CurrentLevel = task.level;

    while (!bot.finished() && engine.clock().real_now < kPlayRealSeconds) {
        game.step();
        bot.act(engine);
        if (const auto attempt = bot.take_finished_attempt()) {
            ++result.attempts;
            // Time adds up over lost attempts too, while coins come from the winning one alone.
            // Two losses and a win give three attempts, the time of all three and the coins of the
            // third.
            result.game_seconds += attempt->game_seconds;
            if (attempt->won) {
                result.won = true;
                result.coins_paid = attempt->coins;
                break;
            }
            if (result.attempts >= plan.attempts_per_level) {
                break;
            }
        }
    }
    // Neither a win nor a full set of attempts means the play was cut short, either by the bot,
    // which gives its reason, or by the time limit of the loop.
    if (!result.won && result.attempts < plan.attempts_per_level) {
        result.stopped = bot.stopped() ? bot.stopped()->reason : "the play did not end in time";
    }
    return result;
}

std::vector<BalanceResult> run_sweep(const std::vector<BalanceTask>& tasks, int jobs,
                                     const fs::path& scene_dir, const fs::path& scratch,
                                     const std::function<void(std::size_t done)>& progress) {
    // One slot for each task, empty until its answer arrives. The slots put answers back in task
    // order and expose a second answer to the same task.
    std::vector<std::optional<BalanceResult>> results(tasks.size());
    // Eight jobs for three tasks become three, and zero jobs become one. An empty task list still
    // starts one worker, whose task pipe is closed straight away.
    jobs =
        std::max(1, std::min<int>(jobs, static_cast<int>(std::max<std::size_t>(tasks.size(), 1))));
    // No SDK thread may be running when the workers are forked from this process.
    engine::Engine::reset();

    std::vector<Worker> workers;
    // The pipes are closed before the wait because a worker blocked on reading a task ends only
    // when its pipe does; waiting first would hang. Without kill, idle workers leave by themselves
    // and remove their data directories.
    const auto stop_all = [&workers](bool kill) {
        for (Worker& worker : workers) {
            if (kill && worker.pid > 0) {
                ::kill(worker.pid, SIGTERM);
            }
            if (worker.tasks_fd >= 0) {
                ::close(worker.tasks_fd);
                worker.tasks_fd = -1;
            }
            if (worker.results_fd >= 0) {
                ::close(worker.results_fd);
                worker.results_fd = -1;
            }
            if (worker.pid > 0) {
                int status = 0;
                ::waitpid(worker.pid, &status, 0);
                worker.pid = -1;
            }
        }
    };
    // A worker that dies makes its pipe fail: the parent must hear of it as an error, not die.
    struct sigaction ignore_pipe {};
    ignore_pipe.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &ignore_pipe, &previous);
    // An earlier sweep in this process may have left the flag set.
    interrupted = 0;
    struct sigaction on_stop {};
    on_stop.sa_handler = on_interrupt;
    struct sigaction previous_int {};
    struct sigaction previous_term {};
    ::sigaction(SIGINT, &on_stop, &previous_int);
    ::sigaction(SIGTERM, &on_stop, &previous_term);
    const auto restore_signals = [&] {
        ::sigaction(SIGPIPE, &previous, nullptr);
        ::sigaction(SIGINT, &previous_int, nullptr);
        ::sigaction(SIGTERM, &previous_term, nullptr);
    };

    for (int w = 0; w < jobs; ++w) {
        int to_worker[2];
        int from_worker[2];
        if (::pipe2(to_worker, O_CLOEXEC) != 0 || ::pipe2(from_worker, O_CLOEXEC) != 0) {
            // Saved first, since the calls made while cleaning up can overwrite errno.
            const int error = errno;
            stop_all(true);
            restore_signals();
            throw std::system_error(error, std::generic_category(), "cannot make a worker's pipe");
        }
        const pid_t pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            stop_all(true);
            restore_signals();
            throw std::system_error(error, std::generic_category(), "cannot start a worker");
        }
        if (pid == 0) {
            // A worker stops at once when told to.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGPIPE, SIG_DFL);
            // The fork also copied the parent's ends of the earlier workers' pipes. If this copy
            // stayed open, those workers would not see their task pipe end when the parent closes
            // it, and stop_all would wait for them forever.
            for (Worker& other : workers) {
                ::close(other.tasks_fd);
                ::close(other.results_fd);
            }
            ::close(to_worker[1]);
            ::close(from_worker[0]);
            // Does not return, so the child never reaches the parent's code below. Each worker has
            // its own data directory, because play_balance_task wipes the one it is given.
            work(to_worker[0], from_worker[1], tasks, scene_dir,
                 scratch / ("worker-" + std::to_string(w)));
        }
        ::close(to_worker[0]);
        ::close(from_worker[1]);
        // The parent has just closed the child's ends. With its own copy of the results write end
        // still open, it would never read an end of file from a dead worker.
        Worker worker;
        worker.pid = pid;
        worker.tasks_fd = to_worker[1];
        worker.results_fd = from_worker[0];
        worker.reader = std::make_unique<LineReader>(worker.results_fd);
        workers.push_back(std::move(worker));
    }

    std::size_t next = 0;
    std::size_t done = 0;
    // Gives the worker one more task, or closes its task pipe when none is left or the write
    // fails. The index advances only after a successful write, so a task that could not be
    // delivered goes to another worker.
    const auto hand_out = [&](Worker& worker) {
        if (next < tasks.size()) {
            worker.busy = write_all(worker.tasks_fd, std::to_string(next) + "\n");
            next += worker.busy ? 1 : 0;
        }
        if (!worker.busy && worker.tasks_fd >= 0) {
            ::close(worker.tasks_fd);  // nothing more: the worker ends
            worker.tasks_fd = -1;
        }
    };
    for (Worker& worker : workers) {
        hand_out(worker);
    }
    std::string failure;
    while (done < tasks.size() && failure.empty()) {
        // Built anew each round from the busy workers; waiting[i] and owners[i] belong together.
        // The pointers hold because workers no longer grows.
        std::vector<pollfd> waiting;
        std::vector<Worker*> owners;
        for (Worker& worker : workers) {
            if (worker.busy) {
                waiting.push_back({worker.results_fd, POLLIN, 0});
                owners.push_back(&worker);
            }
        }
        // Tasks remain but nobody is playing one, so poll would wait forever with nothing to wake
        // it.
        if (waiting.empty()) {
            failure = "the workers ended before every level was played";
            break;
        }
        if (interrupted != 0) {
            failure = "interrupted";
            break;
        }
        if (::poll(waiting.data(), waiting.size(), -1) < 0) {
            // A signal wakes poll with EINTR, and the next round then finds the interrupt flag
            // set.
            if (errno == EINTR) {
                continue;
            }
            failure = std::string("cannot wait for the workers: ") + std::strerror(errno);
            break;
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].revents == 0) {
                continue;
            }
            Worker& worker = *owners[i];
            if (!worker.reader->fill()) {
                // An interrupt typed at the terminal reaches the workers too, so a closed pipe may
                // be its first visible sign.
                failure = interrupted != 0 ? "interrupted"
                                           : "a worker ended before it had played its level";
                break;
            }
            while (const std::optional<std::string> line = worker.reader->next()) {
                const storage::Json answer = storage::Json::parse(*line, nullptr, false);
                const std::optional<BalanceResult> result = result_from(answer);
                // An answer without an index gets tasks.size(), which the range check below
                // refuses. Text that is not JSON parses to a discarded value and is refused as
                // well.
                const std::size_t index =
                    answer.is_object() ? answer.value("task", tasks.size()) : tasks.size();
                if (!result || index >= tasks.size() || results[index]) {
                    failure = "a worker answered with something other than a result";
                    break;
                }
                results[index] = *result;
                ++done;
                // Cleared before hand_out, which closes the task pipe of a worker that is not busy
                // once the tasks have run out.
                worker.busy = false;
                if (progress) {
                    progress(done);
                }
                hand_out(worker);
            }
        }
    }
    stop_all(!failure.empty());
    restore_signals();
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    std::vector<BalanceResult> out;
    out.reserve(results.size());
    for (std::optional<BalanceResult>& result : results) {
        // Every slot is filled here: done counts distinct indexes, and without a failure the loop
        // ends only when it reaches the number of tasks.
        out.push_back(std::move(*result));
    }
    return out;
}

std::vector<BalanceRow> summarize(const std::vector<BalanceResult>& results) {
    struct Sums {
        std::int32_t plays = 0;
        std::int32_t wins = 0;
        double attempts = 0.0;
        double coins = 0.0;
        std::vector<double> times;
    };
    // The ordered map yields the rows by level and then skill. Skills are compared as exact
    // doubles, so two values that differ slightly form separate rows.
    std::map<std::pair<std::int32_t, double>, Sums> groups;
    for (const BalanceResult& result : results) {
        Sums& sums = groups[{result.task.level, result.task.skill}];
        ++sums.plays;
        sums.wins += result.won ? 1 : 0;
        sums.attempts += result.attempts;
        sums.coins += result.coins_paid;
        sums.times.push_back(result.game_seconds);
    }
    std::vector<BalanceRow> rows;
    for (auto& [key, sums] : groups) {
        BalanceRow row;
        row.level = key.first;
        row.skill = key.second;
        row.plays = sums.plays;
        row.wins = sums.wins;
        // A group exists only once a result has been added, so plays is at least 1. Lost plays
        // count in the coin mean: payouts of 30, 0 and 0 give 10.
        row.mean_attempts = sums.attempts / sums.plays;
        row.mean_coins_paid = sums.coins / sums.plays;
        row.median_game_seconds = median(std::move(sums.times));
        rows.push_back(row);
    }
    return rows;
}

storage::Json results_json(const std::vector<BalanceResult>& results) {
    storage::Json list = storage::Json::array();
    for (const BalanceResult& result : results) {
        list.push_back(result_json(result));
    }
    return list;
}

// One unreadable entry refuses the whole list. The message counts entries from 0, and error is
// left untouched on success.
std::optional<std::vector<BalanceResult>> results_from_json(const storage::Json& json,
                                                            std::string& error) {
    if (!json.is_array()) {
        error = "\"results\" is not a list";
        return std::nullopt;
    }
    std::vector<BalanceResult> results;
    for (std::size_t i = 0; i < json.size(); ++i) {
        std::optional<BalanceResult> result = result_from(json[i]);
        if (!result) {
            error = "result " + std::to_string(i) +
                    " lacks level, skill, seed, won, attempts, game_seconds or coins_paid";
            return std::nullopt;
        }
        results.push_back(std::move(*result));
    }
    return results;
}

}  // namespace sortie::app
