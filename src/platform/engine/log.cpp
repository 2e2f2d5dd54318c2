#include "platform/engine/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <stdexcept>

namespace sortie::engine {
namespace {

spdlog::level::level_enum to_spdlog(LogLevel level) {
    switch (level) {
        case LogLevel::info:
            return spdlog::level::info;
        case LogLevel::warning:
            return spdlog::level::warn;
        case LogLevel::error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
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

Logger::Logger() = default;
Logger::~Logger() = default;

void Logger::write(LogLevel level, std::string_view text) {
    if (memory_enabled_) {
        std::lock_guard lock(memory_mutex_);
        memory_.push_back({level, std::string(text)});
    }
    // spdlog names its warn level "warning", which is the form our lines use.
    if (stderr_logger_) {
        stderr_logger_->log(to_spdlog(level), spdlog::string_view_t(text.data(), text.size()));
    }
    if (file_logger_) {
        file_logger_->log(to_spdlog(level), spdlog::string_view_t(text.data(), text.size()));
    }
}

void Logger::enable_standard_error(bool enabled) {
    if (!enabled) {
        stderr_logger_.reset();
        return;
    }
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    stderr_logger_ = std::make_shared<spdlog::logger>("sortie-stderr", std::move(sink));
    stderr_logger_->set_pattern("[%l] %v");
    stderr_logger_->set_level(spdlog::level::info);
    stderr_logger_->flush_on(spdlog::level::info);
}

void Logger::open_file(const std::filesystem::path& file) {
    try {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false);
        file_logger_ = std::make_shared<spdlog::logger>("sortie-file", std::move(sink));
    } catch (const spdlog::spdlog_ex& e) {
        throw std::runtime_error("cannot open the log file " + file.string() + ": " + e.what());
    }
    file_logger_->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    file_logger_->set_level(spdlog::level::info);
    file_logger_->flush_on(spdlog::level::info);
}

void Logger::close_file() {
    file_logger_.reset();
}

void Logger::enable_memory(bool enabled) {
    memory_enabled_ = enabled;
}

std::vector<LogRecord> Logger::records() const {
    std::lock_guard lock(memory_mutex_);
    return memory_;
}

std::vector<std::string> Logger::lines() const {
    std::vector<std::string> out;
    for (const auto& record : records()) {
        std::string line = "[";
        line.append(log_level_name(record.level)).append("] ").append(record.text);
        out.push_back(std::move(line));
    }
    return out;
}

void Logger::clear_records() {
    std::lock_guard lock(memory_mutex_);
    memory_.clear();
}

}  // namespace sortie::engine
