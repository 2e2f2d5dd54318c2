#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sortie::engine {

enum class LogLevel { info, warning, error };

std::string_view log_level_name(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string text;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

/// How big the log file may grow before it is rotated: the current file and one older one are kept.
struct LogFileLimits {
    std::uintmax_t max_bytes = 4U << 20U;
};

/// An append-only log file that never follows a link and rotates itself when it grows too big.
class LogFile {
  public:
    /// Opens (creating it owner-only) `path`; throws std::runtime_error when it is a link, not a
    /// regular file, or cannot be opened.
    LogFile(std::filesystem::path path, LogFileLimits limits);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Appends one whole line (its newline included). A line that would take the file past its
    /// limit first moves the file to "<name>.1", replacing the older one.
    void append(std::string_view line);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    /// Where the older file goes on rotation.
    [[nodiscard]] std::filesystem::path older_path() const;

  private:
    void open();
    void rotate();

    std::filesystem::path path_;
    LogFileLimits limits_;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    bool rotation_failed_ = false;
};

/// The game's log: three levels and up to three sinks (a stream such as standard error, a file, and
/// memory for tests). Lines read "[info] text", "[warning] text", "[error] text"; the file adds a
/// time stamp in front. A line written again and again is folded on the stream and in the file:
/// the first one stands, then "(last line repeated N times)" when another line comes, every few
/// seconds while it goes on, and when the log closes. The memory sink keeps every line as written,
/// but only the newest ones.
class Logger {
  public:
    /// How many records the memory sink keeps by default; the file has them all.
    static constexpr std::size_t kMemoryTail = 10'000;
    /// How long a run of repeats goes before its count is written, in seconds of the time source.
    static constexpr double kFoldSeconds = 5.0;

    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void write(LogLevel level, std::string_view text);
    void info(std::string_view text) { write(LogLevel::info, text); }
    void warning(std::string_view text) { write(LogLevel::warning, text); }
    void error(std::string_view text) { write(LogLevel::error, text); }

    /// Sends lines to standard error (or stops), at the stream's level.
    void enable_standard_error(bool enabled);
    /// Sends lines to `out` instead (nullptr: to no stream). The stream must outlive the logger or
    /// the next call.
    void attach_stream(std::ostream* out);
    /// Lines below `level` are not written to the stream; the file and memory keep them.
    void set_stream_level(LogLevel level);
    /// Appends to `file`; throws std::runtime_error when it cannot be opened.
    void open_file(const std::filesystem::path& file, LogFileLimits limits = {});
    void close_file();
    void enable_memory(bool enabled);
    void set_memory_capacity(std::size_t records);
    /// Seconds on the clock that paces folding; the wall clock unless set.
    void set_time_source(std::function<double()> now);
    /// Writes the count of a run of repeats still pending.
    void flush();

    /// What the memory sink has kept, oldest first.
    [[nodiscard]] std::vector<LogRecord> records() const;
    [[nodiscard]] std::vector<std::string> lines() const;  ///< "[level] text" forms of records().
    void clear_records();

  private:
    void emit(LogLevel level, std::string_view text);
    void flush_repeats();
    [[nodiscard]] double now() const;

    mutable std::mutex mutex_;
    std::ostream* stream_ = nullptr;
    LogLevel stream_level_ = LogLevel::info;
    std::unique_ptr<LogFile> file_;
    bool memory_enabled_ = true;
    std::size_t memory_capacity_ = kMemoryTail;
    std::deque<LogRecord> memory_;
    std::function<double()> time_source_;

    std::optional<LogRecord> last_;
    std::uint64_t repeats_ = 0;
    double repeats_since_ = 0.0;
};

/// What game code may do with the log: write a line at a level and read the newest lines the
/// memory keeps. The sinks, the file, the memory's bounds and the folding clock are the program's,
/// reached through EngineHost.
class LogView {
  public:
    explicit LogView(Logger& logger) : logger_(&logger) {}

    void write(LogLevel level, std::string_view text) const { logger_->write(level, text); }
    void info(std::string_view text) const { logger_->info(text); }
    void warning(std::string_view text) const { logger_->warning(text); }
    void error(std::string_view text) const { logger_->error(text); }

    /// What the memory sink has kept, oldest first.
    [[nodiscard]] std::vector<LogRecord> records() const { return logger_->records(); }
    [[nodiscard]] std::vector<std::string> lines() const { return logger_->lines(); }

  private:
    Logger* logger_;
};

}  // namespace sortie::engine
