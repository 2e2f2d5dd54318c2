/*
 * Takes log lines from several threads and passes them to memory, a stream and a size-capped file.
 * A written line goes to memory first, then is compared with the last one: a repeat is only
 * counted, while a new line first flushes the pending count and is then emitted to the stream and
 * file. One mutex guards the logger's state, and the private helpers expect it to be held already.
 * The file class has no lock of its own and relies on the logger's.
 */
#include "platform/engine/log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>

namespace sortie::engine {
namespace {

std::runtime_error log_file_error(const std::filesystem::path& path, std::string_view what) {
    return std::runtime_error("cannot open the log file " + path.string() + ": " +
                              std::string(what));
}

/// "2026-12-25 04:16:33.123 " in local time, as a reader of the file expects.
std::string time_stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40] = {};
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::string stamp(text, length);
    // Pads the milliseconds to three digits: 7 gives ".007 " and 45 gives ".045 ".
    const char digits[] = {'.', static_cast<char>('0' + millis / 100),
                           static_cast<char>('0' + millis / 10 % 10),
                           static_cast<char>('0' + millis % 10), ' '};
    stamp.append(digits, sizeof digits);
    return stamp;
}

std::string repeated_text(std::uint64_t times) {
    return "(last line repeated " + std::to_string(times) + (times == 1 ? " time)" : " times)");
}

}  // namespace

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
    }
    return "info";
}

LogFile::LogFile(std::filesystem::path path, LogFileLimits limits)
    : path_(std::move(path)), limits_(limits) {
    open();
}

LogFile::~LogFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::filesystem::path LogFile::older_path() const {
    std::filesystem::path older = path_;
    older += ".1";
    return older;
}

void LogFile::open() {
    // A link planted in the data directory must not send the game's lines anywhere else, and a
    // pipe by that name must not hang the start.
    const int fd = ::open(
        path_.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        throw log_file_error(path_,
                             errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    }
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the file tested is the one written to.
    // The descriptor is closed here because a throw from the constructor skips the destructor.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw log_file_error(path_, "it is not a regular file");
    }
    fd_ = fd;
    // Counting starts from what the file already holds, so the limit spans restarts.
    size_ = static_cast<std::uintmax_t>(info.st_size);
}

void LogFile::rotate() {
    ::close(fd_);
    // If reopening fails, this stays negative: append then drops its lines and the destructor does
    // not close a descriptor twice.
    fd_ = -1;
    const std::filesystem::path older = older_path();
    if (::rename(path_.c_str(), older.c_str()) != 0) {
        rotation_failed_ = true;
    }
    try {
        open();
    } catch (const std::runtime_error&) {
        // Whatever now stands at the path is not ours to write; the lines go nowhere.
        return;
    }
    // After a failed rename the same full file has been reopened, so it is emptied instead. Append
    // mode puts the next write at the new end.
    if (rotation_failed_ && ::ftruncate(fd_, 0) == 0) {
        // The cap holds even when the older file cannot be replaced.
        size_ = 0;
    }
    rotation_failed_ = false;
}

void LogFile::append(std::string_view line) {
    // With a limit of 100 and 90 bytes written, a 10-byte line still fits and an 11-byte one
    // rotates. An empty file is never rotated, so a line longer than the limit is written whole.
    if (fd_ >= 0 && size_ > 0 && size_ + line.size() > limits_.max_bytes) {
        rotate();
    }
    if (fd_ < 0) {
        return;
    }
    while (!line.empty()) {
        const ssize_t written = ::write(fd_, line.data(), line.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // a full disk costs log lines, never the game
        }
        size_ += static_cast<std::uintmax_t>(written);
        // A write may take only part of the line; the loop goes on with the rest.
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

Logger::Logger() = default;

Logger::~Logger() {
    flush();
}

double Logger::now() const {
    if (time_source_) {
        return time_source_();
    }
    // The steady clock keeps folding unaffected by changes to the system time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Logger::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    // The capacity test also keeps pop_front away from an empty deque when the capacity is zero.
    if (memory_enabled_ && memory_capacity_ > 0) {
        if (memory_.size() >= memory_capacity_) {
            memory_.pop_front();
        }
        memory_.push_back({level, std::string(text)});
    }
    if (last_ && last_->level == level && last_->text == text) {
        if (repeats_ == 0) {
            // The run is timed from its first repeat, not from the original line. With the
            // original at 0 s and repeats at each second from 1 to 6, the count of 6 is written at
            // 6 s.
            repeats_since_ = now();
        }
        ++repeats_;
        // The time source is called with the mutex held, so it must not call back into this
        // logger.
        if (now() - repeats_since_ >= kFoldSeconds) {
            flush_repeats();
        }
        return;
    }
    flush_repeats();
    last_ = LogRecord{level, std::string(text)};
    emit(level, text);
}

void Logger::flush_repeats() {
    if (repeats_ == 0 || !last_) {
        return;
    }
    const std::uint64_t times = repeats_;
    // Only the count is reset; the last line is kept, so further repeats start a new count instead
    // of printing the line again.
    repeats_ = 0;
    emit(last_->level, repeated_text(times));
}

void Logger::flush() {
    std::lock_guard lock(mutex_);
    flush_repeats();
}

void Logger::emit(LogLevel level, std::string_view text) {
    // Relies on the levels being declared in rising order of severity.
    if (stream_ != nullptr && level >= stream_level_) {
        *stream_ << '[' << log_level_name(level) << "] " << text << '\n';
        stream_->flush();
    }
    if (file_) {
        std::string line = time_stamp();
        line.append("[").append(log_level_name(level)).append("] ").append(text).append("\n");
        file_->append(line);
    }
}

void Logger::enable_standard_error(bool enabled) {
    attach_stream(enabled ? &std::cerr : nullptr);
}

void Logger::attach_stream(std::ostream* out) {
    std::lock_guard lock(mutex_);
    // The pending count goes to the old stream, which showed the line it refers to.
    flush_repeats();
    stream_ = out;
}

void Logger::set_stream_level(LogLevel level) {
    std::lock_guard lock(mutex_);
    stream_level_ = level;
}

void Logger::open_file(const std::filesystem::path& file, LogFileLimits limits) {
    // Opened before the lock and before any change, so a throw leaves the current file in use.
    auto opened = std::make_unique<LogFile>(file, limits);
    std::lock_guard lock(mutex_);
    flush_repeats();
    file_ = std::move(opened);
}

void Logger::close_file() {
    std::lock_guard lock(mutex_);
    flush_repeats();
    file_.reset();
}

void Logger::enable_memory(bool enabled) {
    std::lock_guard lock(mutex_);
    memory_enabled_ = enabled;
}

void Logger::set_memory_capacity(std::size_t records) {
    std::lock_guard lock(mutex_);
    memory_capacity_ = records;
    while (memory_.size() > memory_capacity_) {
        memory_.pop_front();
    }
}

void Logger::set_time_source(std::function<double()> now) {
    std::lock_guard lock(mutex_);
    time_source_ = std::move(now);
}

std::vector<LogRecord> Logger::records() const {
    std::lock_guard lock(mutex_);
    return {memory_.begin(), memory_.end()};
}

std::vector<std::string> Logger::lines() const {
    std::vector<std::string> out;
    // The lock is taken inside records(); holding it here as well would lock the mutex twice.
    for (const auto& record : records()) {
        std::string line = "[";
        line.append(log_level_name(record.level)).append("] ").append(record.text);
        out.push_back(std::move(line));
    }
    return out;
}

void Logger::clear_records() {
    std::lock_guard lock(mutex_);
    memory_.clear();
}

}  // namespace sortie::engine
