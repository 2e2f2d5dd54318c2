#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/storage/storage_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace sortie::storage {

using PreferenceValue = std::variant<std::int32_t, float, std::string>;

struct PreferenceEntry {
    std::string key;
    PreferenceValue value;

    friend bool operator==(const PreferenceEntry&, const PreferenceEntry&) = default;
};

/// The file is there but is not a readable preference store: not an SQLite database at all, or
/// a damaged one (cut short, pages corrupt).
class UnreadableStore : public StorageError {
  public:
    UnreadableStore(const std::string& message, std::string reason)
        : StorageError(message), reason_(std::move(reason)) {}

    /// What is wrong with the file, without its name ("file is not a database ...").
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

/// Key/value preferences in one SQLite file (the game uses "prefs.sqlite3" in its data
/// directory). Each key holds a 32-bit int, a float or a string.
///
/// get/set/has_key/entries never throw: an SQLite error goes to the error reporter and the
/// call returns its fallback (a set is then dropped). Every set is its own committed
/// transaction (WAL, synchronous=FULL): once it returns, the value is on disk.
/// The file is kept in WAL mode for good: switching journal modes on every open and close needs
/// an exclusive lock and leaves a window in which a kill strands a hot journal. A connection
/// that finds the file locked waits for it (up to a few seconds) instead of failing at once.
/// A file this class creates is owner-only (0600), and SQLite gives its -wal and -shm the same
/// mode.
///
/// Not thread-safe: statements are prepared once and reused, so use one store from one thread.
class PreferenceStore {
  public:
    using ErrorReporter = std::function<void(const std::string&)>;

    /// Opens `file`, creating it and its table if needed. Throws UnreadableStore when the file is
    /// not a readable store (it is left untouched), StorageError on other failures.
    [[nodiscard]] static PreferenceStore open(const std::filesystem::path& file);

    struct Recovered;
    /// open(), except that an unreadable store is moved aside with its companion files, as
    /// "NAME.unreadable-<UTC time>" (see keep_aside), and a fresh store is started in its place.
    /// Throws StorageError when the file cannot be opened, or cannot be moved aside.
    [[nodiscard]] static Recovered open_keeping_unreadable(const std::filesystem::path& file);

    /// Opens an existing store for reading only; never creates or writes anything while no
    /// other connection has the file open (otherwise SQLite's shared-memory file is needed).
    /// Sets are reported and ignored. A store whose table was never created (a first run killed
    /// early) reads as empty. Throws UnreadableStore when the file is not a readable store, and
    /// StorageError when it is missing or cannot be opened.
    [[nodiscard]] static PreferenceStore open_read_only(const std::filesystem::path& file);
    /// A private store in memory (":memory:"), for tests.
    [[nodiscard]] static PreferenceStore in_memory();

    PreferenceStore(PreferenceStore&& other) noexcept;
    PreferenceStore& operator=(PreferenceStore&& other) noexcept;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    /// The stored value, or `fallback` when the key is missing or holds another type.
    [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
    [[nodiscard]] float get_float(std::string_view key, float fallback = 0.0f) const;
    [[nodiscard]] std::string get_string(std::string_view key,
                                         std::string_view fallback = "") const;

    /// Stores the value, replacing any previous value and type. NaN is kept as a quiet NaN.
    void set_int(std::string_view key, std::int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    [[nodiscard]] bool has_key(std::string_view key) const;
    /// Every stored key, in key order (byte-wise, as std::string compares).
    [[nodiscard]] std::vector<PreferenceEntry> entries() const;

    /// Receives one message per error. An empty function restores the default, which writes
    /// the message to std::cerr. Exceptions thrown by the reporter are swallowed.
    void set_error_reporter(ErrorReporter reporter);

    [[nodiscard]] bool read_only() const noexcept { return read_only_; }

  private:
    struct DbCloser {
        void operator()(sqlite3* db) const noexcept;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using Db = std::unique_ptr<sqlite3, DbCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
    using ValueRef = std::variant<std::int32_t, float, std::string_view>;

    enum class Mode { kReadWrite, kReadOnly, kMemory };

    static PreferenceStore open_at(const std::filesystem::path& file, Mode mode);
    static void create_if_missing(const std::filesystem::path& file, const std::string& name);
    void prepare_statements();
    PreferenceStore(Db db, std::string name, Mode mode);

    [[nodiscard]] std::optional<PreferenceValue> load(std::string_view key) const;
    void store(std::string_view key, const ValueRef& value);
    void report(const std::string& message) const noexcept;
    void report_sqlite(std::string_view action) const noexcept;
    void close() noexcept;

    Db db_;  // first member: destroyed last, after the statements
    Statement get_;
    Statement has_;
    Statement set_;
    Statement entries_;
    std::string name_;  // the file name, for messages
    bool read_only_ = false;
    /// A read-only store without its table: every read gives its fallback, quietly.
    bool empty_ = false;
    ErrorReporter reporter_;
};

struct PreferenceStore::Recovered {
    PreferenceStore store;
    /// Where the unreadable file was moved, when it was.
    std::optional<std::filesystem::path> kept_aside;
    /// What was wrong with it, without its name.
    std::string problem;
};

}  // namespace sortie::storage
