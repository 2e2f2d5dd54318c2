#pragma once

#include <filesystem>
#include <string_view>

#include "platform/engine/engine.hpp"
#include "platform/engine/log.hpp"
#include "platform/storage/session_lock.hpp"

namespace sortie::game {

inline constexpr std::string_view kPreferenceFileName = "prefs.sqlite3";
inline constexpr std::string_view kLogFileName = "sortie.log";

/// Releases the log file and the preference file when a run ends, whatever way it ends.
class EngineRun {
  public:
    EngineRun() : engine_(engine::Engine::reset()) {}
    ~EngineRun() { engine::Engine::reset(); }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

    [[nodiscard]] engine::Engine& engine() const { return engine_; }

  private:
    engine::Engine& engine_;
};

/// Where a command's log lines go besides the log file: a stream (standard error), from a level on.
struct LogOutput {
    std::ostream* stream = nullptr;
    engine::LogLevel level = engine::LogLevel::info;
};

/// Points the engine at the data directory (its log file and its preference store) and its log
/// lines at `output`. The caller holds the returned lock for the run.
[[nodiscard]] storage::SessionLock set_up_engine(engine::Engine& engine,
                                                 const std::filesystem::path& data_dir,
                                                 const LogOutput& output);

}  // namespace sortie::game
