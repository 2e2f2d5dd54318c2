#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace sortie::engine {

enum class LogLevel { info, warning, error };

std::string_view log_level_name(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string text;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

/// The game's log: three levels and up to three sinks (standard error, a file, memory for tests).
/// Lines read "[info] text", "[warning] text", "[error] text"; the file adds a time stamp in front.
class Logger {
  public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void write(LogLevel level, std::string_view text);
    void info(std::string_view text) { write(LogLevel::info, text); }
    void warning(std::string_view text) { write(LogLevel::warning, text); }
    void error(std::string_view text) { write(LogLevel::error, text); }

    void enable_standard_error(bool enabled);
    /// Appends to `file`; throws std::runtime_error when it cannot be opened.
    void open_file(const std::filesystem::path& file);
    void close_file();
    void enable_memory(bool enabled);

    /// What the memory sink has kept, oldest first.
    [[nodiscard]] std::vector<LogRecord> records() const;
    [[nodiscard]] std::vector<std::string> lines() const;  ///< "[level] text" forms of records().
    void clear_records();

  private:
    std::shared_ptr<spdlog::logger> stderr_logger_;
    std::shared_ptr<spdlog::logger> file_logger_;
    bool memory_enabled_ = true;
    mutable std::mutex memory_mutex_;
    std::vector<LogRecord> memory_;
};

}  // namespace sortie::engine
