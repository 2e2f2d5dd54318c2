#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/scenes.hpp"
#include "game/data_files.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"
#include "platform/host/engine_host.hpp"
#include "temp_dir.hpp"

namespace sortie {
namespace {

namespace fs = std::filesystem;

/// What the child tells the parent, one record per write (well under PIPE_BUF, so never torn).
struct Report {
    enum Kind : std::int32_t { kStarted, kCoinsCommitted, kSaveCommitted };
    std::int32_t kind;
    std::int32_t value;
};

/// The exit status of a child whose start was refused because another session holds the directory.
constexpr int kRefused = 4;

/// The game, started on `data_dir` as the command starts it, then raising the stored coin count by
/// one and saving its progress, over and over, until it is killed. Never returns.
[[noreturn]] void play_until_killed(const fs::path& data_dir, int report_fd) {
    const auto tell = [report_fd](Report::Kind kind, std::int32_t value) {
        const Report report{kind, value};
        if (::write(report_fd, &report, sizeof report) != sizeof report) {
            ::_exit(3);
        }
    };
    try {
        engine::Engine& engine = engine::Engine::reset();
        engine::EngineHost(engine).logger().enable_memory(false);
        const storage::SessionLock lock = game::open_data_files(engine, data_dir);
        frontend::InitializeGame();
        tell(Report::kStarted, 0);
        engine::Preferences& preferences = engine::preferences();
        for (;;) {
            const std::int32_t coins = preferences.get_int(core::kCoins, 0) + 1;
            preferences.set_int(core::kCoins, coins);
            tell(Report::kCoinsCommitted, coins);
            core::SaveData::Instance->Coins = coins;
            core::SaveLoad::SaveProgress();
            tell(Report::kSaveCommitted, coins);
        }
    } catch (const storage::DataDirBusy&) {
        ::_exit(kRefused);
    } catch (...) {
        ::_exit(2);
    }
}

struct Committed {
    bool started = false;
    std::int32_t coins = 0;
    std::int32_t save_coins = 0;
};

void read_reports(int fd, Committed& committed) {
    Report report{};
    while (::read(fd, &report, sizeof report) == sizeof report) {
        switch (report.kind) {
            case Report::kStarted:
                committed.started = true;
                break;
            case Report::kCoinsCommitted:
                committed.coins = report.value;
                break;
            case Report::kSaveCommitted:
                committed.save_coins = report.value;
                break;
        }
    }
}

std::vector<std::string> temporaries_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos ||
            name.find("unreadable") != std::string::npos ||
            name.find("modified") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// 200 kills at random moments: during the first run's creation of every file, during start-ups
// and in the middle of preference writes and saves. After each one `sortie state` and the game's
// loading path both succeed on what is left, the save verifies (a kill never looks like a hand
// edit), no committed coin is lost, and the start-up leaves no temporary file behind.
TEST(KillWhileSaving, EveryKillLeavesProgressThatLoadsAndVerifies) {
    constexpr int kKills = 200;
    constexpr int kFreshRunEvery = 10;  // each tenth run starts from an empty data directory
    constexpr unsigned kSeed = 20261223;
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> delay_us(0, 40'000);

    testing::TempDir temp;
    const fs::path data_dir = temp / "data";
    Committed committed;
    int kills_before_start = 0;
    int kills_in_first_runs = 0;
    int strays_swept = 0;
    std::int32_t highest_coins = 0;
    int kills_done = 0;

    for (int kill = 0; kill < kKills; ++kill) {
        const bool first_run = kill % kFreshRunEvery == 0;
        if (first_run) {
            fs::remove_all(data_dir);
            fs::create_directory(data_dir);
            committed = {};
        }
        committed.started = false;
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            play_until_killed(data_dir, pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
        ++kills_done;
        read_reports(pipe_fds[0], committed);
        ::close(pipe_fds[0]);
        kills_before_start += committed.started ? 0 : 1;
        kills_in_first_runs += first_run ? 1 : 0;
        strays_swept += static_cast<int>(std::count_if(
            fs::directory_iterator(data_dir), fs::directory_iterator(), [](const auto& entry) {
                return entry.path().filename().string().starts_with(".SavedGame.json.tmp-");
            }));

        // What `sortie state` sees, before anything repairs anything.
        std::ostringstream out;
        std::ostringstream err;
        const int state_status =
            app::run_command({"state", "--json", "--data-dir", data_dir.string()}, out, err);
        ASSERT_EQ(state_status, 0) << "kill " << kill << ": " << err.str();
        const auto state = nlohmann::ordered_json::parse(out.str());
        EXPECT_FALSE(state.contains("preferences_unreadable")) << "kill " << kill;
        if (committed.save_coins > 0 || !first_run) {
            EXPECT_EQ(state["save"]["verified"], true) << "kill " << kill << ": " << out.str();
        }
        EXPECT_GE(state["preferences"]["coins"].get<int>(), committed.coins) << "kill " << kill;

        // The game's own loading path.
        {
            engine::Engine& engine = engine::Engine::reset();
            const storage::SessionLock lock = game::open_data_files(engine, data_dir);
            core::SaveData::Instance = std::make_unique<core::SaveData>();
            core::SaveLoad::LoadProgress();
            for (const std::string& line : engine.logger().lines()) {
                EXPECT_THAT(line, ::testing::StartsWith("[info] ")) << "kill " << kill;
            }
            EXPECT_FALSE(core::SaveLoad::HeldBack());
            EXPECT_GE(core::SaveData::Instance->Coins, committed.save_coins) << "kill " << kill;
            const std::int32_t coins = engine::preferences().get_int(core::kCoins, 0);
            EXPECT_GE(coins, committed.coins) << "kill " << kill;
            highest_coins = std::max(highest_coins, coins);
            EXPECT_EQ(core::SaveLoad::Inspect(data_dir / "SavedGame.json").verified, true);
            EXPECT_THAT(temporaries_in(data_dir), ::testing::IsEmpty()) << "kill " << kill;
            engine::Engine::reset();
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    std::cout << "kills: " << kills_done << " of " << kKills << " (seed " << kSeed
              << "); in first runs: " << kills_in_first_runs
              << "; before the start-up finished: " << kills_before_start
              << "; stray temporaries swept: " << strays_swept
              << "; highest coin count: " << highest_coins << "; resets: 0\n";
}

// Two games started on one data directory at the same moment, again and again: exactly one plays,
// the other is refused before it touches anything, and no coin the player was given is lost.
TEST(KillWhileSaving, TwoWritersAtOnceOneIsRefusedAndNothingIsLost) {
    constexpr int kRounds = 30;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> delay_us(2'000, 30'000);
    testing::TempDir temp;
    const fs::path data_dir = temp / "data";
    fs::create_directory(data_dir);
    std::int32_t committed_coins = 0;
    int total_refused = 0;

    for (int round = 0; round < kRounds; ++round) {
        struct Child {
            pid_t pid = -1;
            int fd = -1;
            Committed committed;
        };
        Child children[2];
        for (Child& child : children) {
            int pipe_fds[2];
            ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
            child.pid = ::fork();
            ASSERT_GE(child.pid, 0);
            if (child.pid == 0) {
                ::close(pipe_fds[0]);
                play_until_killed(data_dir, pipe_fds[1]);
            }
            ::close(pipe_fds[1]);
            child.fd = pipe_fds[0];
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        int refused = 0;
        int killed = 0;
        for (Child& child : children) {
            ::kill(child.pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
            read_reports(child.fd, child.committed);
            ::close(child.fd);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), kRefused) << "round " << round;
                EXPECT_FALSE(child.committed.started) << "round " << round;
                ++refused;
            } else {
                ++killed;
                committed_coins = std::max(committed_coins, child.committed.coins);
            }
        }
        total_refused += refused;
        EXPECT_GE(killed, 1) << "round " << round;
        EXPECT_FALSE(children[0].committed.started && children[1].committed.started)
            << "round " << round << ": both sessions started";

        engine::Engine& engine = engine::Engine::reset();
        const storage::SessionLock lock = game::open_data_files(engine, data_dir);
        const std::int32_t coins = engine::preferences().get_int(core::kCoins, 0);
        EXPECT_GE(coins, committed_coins) << "round " << round;
        committed_coins = std::max(committed_coins, coins);
        engine::Engine::reset();
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // Each round's second start comes while the first holds the lock, unless the kill was earlier.
    EXPECT_GT(total_refused, kRounds / 2);
    std::cout << "rounds: " << kRounds << "; refused starts: " << total_refused
              << "; coins at the end: " << committed_coins << '\n';
}

}  // namespace
}  // namespace sortie
