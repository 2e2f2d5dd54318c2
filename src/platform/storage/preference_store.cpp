#include "platform/storage/preference_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <utility>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {
namespace fs = std::filesystem;

namespace {

// `value` has no declared type, so SQLite keeps each value's storage class as bound.
constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')),"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kGetSql = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* kHasSql = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kSetSql =
    "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)";
constexpr const char* kEntriesSql = "SELECT key, kind, value FROM prefs ORDER BY key";

constexpr std::string_view kIntKind = "int";
constexpr std::string_view kFloatKind = "float";
constexpr std::string_view kStringKind = "string";

constexpr int kBusyTimeoutMs = 1000;

/// Resets a reused statement and drops its bindings (they point at the caller's memory) when
/// the current use ends.
class StatementUse {
  public:
    explicit StatementUse(sqlite3_stmt* statement) noexcept : statement_(statement) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }

  private:
    sqlite3_stmt* statement_;
};

int bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may have a null data(), which SQLite would bind as NULL instead of ''.
    return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

std::string_view column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

/// The value in columns (kind, value) starting at `kind_column`; nullopt if the row is
/// malformed (edited by hand, or written by something else).
std::optional<PreferenceValue> decode(sqlite3_stmt* row, int kind_column) {
    const std::string_view kind = column_text(row, kind_column);
    const int value_column = kind_column + 1;
    const int type = sqlite3_column_type(row, value_column);
    if (kind == kIntKind && type == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(row, value_column);
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            return PreferenceValue(std::in_place_type<std::int32_t>,
                                   static_cast<std::int32_t>(value));
        }
    } else if (kind == kFloatKind && type == SQLITE_FLOAT) {
        return PreferenceValue(std::in_place_type<float>,
                               static_cast<float>(sqlite3_column_double(row, value_column)));
    } else if (kind == kFloatKind && type == SQLITE_NULL) {
        // SQLite stores a bound NaN as NULL.
        return PreferenceValue(std::in_place_type<float>, std::numeric_limits<float>::quiet_NaN());
    } else if (kind == kStringKind && type == SQLITE_TEXT) {
        return PreferenceValue(std::in_place_type<std::string>,
                               std::string(column_text(row, value_column)));
    }
    return std::nullopt;
}

/// SQLite's message for the last error on `db`, with its code and, for I/O errors, the OS
/// reason.
std::string describe_error(sqlite3* db) {
    if (db == nullptr) {
        return "out of memory";
    }
    const int code = sqlite3_extended_errcode(db);
    std::string text = sqlite3_errmsg(db);
    text += " (SQLite code " + std::to_string(code);
    const int primary = code & 0xFF;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL) {
        if (const int err = sqlite3_system_errno(db); err != 0) {
            text += "; ";
            text += std::strerror(err);
        }
    }
    text += ")";
    return text;
}

StorageError open_error(const std::string& name, sqlite3* db) {
    return StorageError("cannot open preferences '" + name + "': " + describe_error(db));
}

/// Runs one statement during open; returns the first column of its first row, if any.
std::string run_or_throw(sqlite3* db, const char* sql, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        throw open_error(name, db);
    }
    std::string first;
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        first = column_text(raw, 0);
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        }
    }
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) {
        throw open_error(name, db);
    }
    return first;
}

sqlite3_stmt* prepare_or_throw(sqlite3* db, const char* sql, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw open_error(name, db);
    }
    return raw;
}

/// SQLite reads ":memory:" and "file:..." specially; keep such relative names plain files.
std::string sqlite_filename(const fs::path& file) {
    std::string name = file.string();
    if (file.is_relative() && (name.starts_with(':') || name.starts_with("file:"))) {
        name.insert(0, "./");
    }
    return name;
}

/// SQLite takes a file shorter than one page for an empty database and overwrites it. Refuse a
/// non-empty file without the SQLite header instead, so a stray file is never clobbered.
/// Missing or unreadable files are left for SQLite to report.
void reject_foreign_file(const fs::path& file, const std::string& name) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    bool foreign = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        static constexpr char kHeader[] = "SQLite format 3";  // 16 bytes with the NUL
        char header[sizeof kHeader] = {};
        std::size_t got = 0;
        while (got < sizeof header) {
            const ssize_t n = ::read(fd, header + got, sizeof header - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        foreign = got < sizeof header || std::memcmp(header, kHeader, sizeof header) != 0;
    }
    ::close(fd);
    if (foreign) {
        throw StorageError("cannot open preferences '" + name +
                           "': file is not a database (no SQLite header)");
    }
}

std::string quote_key(std::string_view key) {
    std::string text = "'";
    text += key;
    text += "'";
    return text;
}

}  // namespace

void PreferenceStore::DbCloser::operator()(sqlite3* db) const noexcept {
    sqlite3_close_v2(db);
}

void PreferenceStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

PreferenceStore PreferenceStore::open(const fs::path& file) {
    return open_at(file, Mode::kReadWrite);
}

PreferenceStore PreferenceStore::open_read_only(const fs::path& file) {
    return open_at(file, Mode::kReadOnly);
}

PreferenceStore PreferenceStore::in_memory() {
    return open_at(fs::path(), Mode::kMemory);
}

PreferenceStore PreferenceStore::open_at(const fs::path& file, Mode mode) {
    if (mode != Mode::kMemory && file.empty()) {
        throw StorageError("cannot open preferences: the path is empty");
    }
    const std::string name = mode == Mode::kMemory ? ":memory:" : file.string();
    const std::string filename = mode == Mode::kMemory ? ":memory:" : sqlite_filename(file);
    const int flags =
        mode == Mode::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

    if (mode != Mode::kMemory) {
        reject_foreign_file(file, name);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(filename.c_str(), &raw, flags, nullptr);
    Db db(raw);  // a handle comes back even on failure and must be closed
    if (rc != SQLITE_OK) {
        throw open_error(name, db.get());
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    std::string journal_mode;
    if (mode != Mode::kReadOnly) {
        journal_mode = run_or_throw(db.get(), "PRAGMA journal_mode=WAL", name);
        run_or_throw(db.get(), "PRAGMA synchronous=FULL", name);
        run_or_throw(db.get(), kSchemaSql, name);
    }

    PreferenceStore store(std::move(db), name, mode);
    store.leave_wal_on_close_ = journal_mode == "wal";
    if (mode == Mode::kReadWrite && journal_mode != "wal") {
        store.report("preferences '" + name + "': cannot use WAL mode, staying in '" +
                     journal_mode + "' mode");
    }
    sqlite3* handle = store.db_.get();
    store.get_.reset(prepare_or_throw(handle, kGetSql, name));
    store.has_.reset(prepare_or_throw(handle, kHasSql, name));
    store.entries_.reset(prepare_or_throw(handle, kEntriesSql, name));
    if (mode != Mode::kReadOnly) {
        store.set_.reset(prepare_or_throw(handle, kSetSql, name));
    }
    return store;
}

PreferenceStore::PreferenceStore(Db db, std::string name, Mode mode)
    : db_(std::move(db)), name_(std::move(name)), read_only_(mode == Mode::kReadOnly) {}

PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept
    : db_(std::move(other.db_)),
      get_(std::move(other.get_)),
      has_(std::move(other.has_)),
      set_(std::move(other.set_)),
      entries_(std::move(other.entries_)),
      name_(std::move(other.name_)),
      read_only_(other.read_only_),
      leave_wal_on_close_(std::exchange(other.leave_wal_on_close_, false)),
      reporter_(std::move(other.reporter_)) {}

PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::move(other.db_);
        get_ = std::move(other.get_);
        has_ = std::move(other.has_);
        set_ = std::move(other.set_);
        entries_ = std::move(other.entries_);
        name_.swap(other.name_);
        read_only_ = other.read_only_;
        leave_wal_on_close_ = std::exchange(other.leave_wal_on_close_, false);
        reporter_.swap(other.reporter_);
    }
    return *this;
}

PreferenceStore::~PreferenceStore() {
    close();
}

void PreferenceStore::close() noexcept {
    get_.reset();
    has_.reset();
    set_.reset();
    entries_.reset();
    if (db_ && leave_wal_on_close_) {
        // Back to a rollback journal, so the file needs no -wal/-shm companions while closed.
        // Only possible when no other connection has the file open; otherwise it stays WAL.
        sqlite3_busy_timeout(db_.get(), 0);
        sqlite3_exec(db_.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    leave_wal_on_close_ = false;
    db_.reset();
}

std::optional<PreferenceValue> PreferenceStore::load(std::string_view key) const {
    try {
        if (!get_) {
            report("preferences: cannot read " + quote_key(key) + ": the store is closed");
            return std::nullopt;
        }
        sqlite3_stmt* statement = get_.get();
        StatementUse use(statement);
        if (bind_text(statement, 1, key) != SQLITE_OK) {
            report_sqlite("read " + quote_key(key));
            return std::nullopt;
        }
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            return std::nullopt;
        }
        if (rc != SQLITE_ROW) {
            report_sqlite("read " + quote_key(key));
            return std::nullopt;
        }
        auto value = decode(statement, 0);
        if (!value) {
            report("preferences '" + name_ + "': " + quote_key(key) + " holds a malformed value");
        }
        return value;
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot read " + quote_key(key) + ": " + e.what());
        return std::nullopt;
    }
}

std::int32_t PreferenceStore::get_int(std::string_view key, std::int32_t fallback) const {
    const auto value = load(key);
    if (value) {
        if (const auto* number = std::get_if<std::int32_t>(&*value)) {
            return *number;
        }
    }
    return fallback;
}

float PreferenceStore::get_float(std::string_view key, float fallback) const {
    const auto value = load(key);
    if (value) {
        if (const auto* number = std::get_if<float>(&*value)) {
            return *number;
        }
    }
    return fallback;
}

std::string PreferenceStore::get_string(std::string_view key, std::string_view fallback) const {
    auto value = load(key);
    if (value) {
        if (auto* text = std::get_if<std::string>(&*value)) {
            return std::move(*text);
        }
    }
    return std::string(fallback);
}

void PreferenceStore::set_int(std::string_view key, std::int32_t value) {
    store(key, ValueRef(std::in_place_type<std::int32_t>, value));
}

void PreferenceStore::set_float(std::string_view key, float value) {
    store(key, ValueRef(std::in_place_type<float>, value));
}

void PreferenceStore::set_string(std::string_view key, std::string_view value) {
    store(key, ValueRef(std::in_place_type<std::string_view>, value));
}

void PreferenceStore::store(std::string_view key, const ValueRef& value) {
    try {
        if (read_only_) {
            report("preferences '" + name_ + "': cannot set " + quote_key(key) +
                   ": the store is open read-only");
            return;
        }
        if (!set_) {
            report("preferences: cannot set " + quote_key(key) + ": the store is closed");
            return;
        }
        sqlite3_stmt* statement = set_.get();
        StatementUse use(statement);
        int rc = bind_text(statement, 1, key);
        if (rc == SQLITE_OK) {
            static constexpr std::string_view kKinds[] = {kIntKind, kFloatKind, kStringKind};
            rc = bind_text(statement, 2, kKinds[value.index()]);
        }
        if (rc == SQLITE_OK) {
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                rc = sqlite3_bind_int(statement, 3, *number);
            } else if (const auto* real = std::get_if<float>(&value)) {
                rc = sqlite3_bind_double(statement, 3, static_cast<double>(*real));
            } else {
                rc = bind_text(statement, 3, std::get<std::string_view>(value));
            }
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
        }
        if (rc != SQLITE_DONE) {
            report_sqlite("set " + quote_key(key));
        }
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot set " + quote_key(key) + ": " + e.what());
    }
}

bool PreferenceStore::has_key(std::string_view key) const {
    try {
        if (!has_) {
            report("preferences: cannot look up " + quote_key(key) + ": the store is closed");
            return false;
        }
        sqlite3_stmt* statement = has_.get();
        StatementUse use(statement);
        int rc = bind_text(statement, 1, key);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
        }
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            report_sqlite("look up " + quote_key(key));
        }
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot look up " + quote_key(key) + ": " + e.what());
    }
    return false;
}

std::vector<PreferenceEntry> PreferenceStore::entries() const {
    try {
        if (!entries_) {
            report("preferences: cannot list entries: the store is closed");
            return {};
        }
        sqlite3_stmt* statement = entries_.get();
        StatementUse use(statement);
        std::vector<PreferenceEntry> result;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) {
                return result;
            }
            if (rc != SQLITE_ROW) {
                report_sqlite("list entries");
                return {};
            }
            std::string key(column_text(statement, 0));
            if (auto value = decode(statement, 1)) {
                result.push_back(PreferenceEntry{std::move(key), std::move(*value)});
            } else {
                report("preferences '" + name_ + "': " + quote_key(key) +
                       " holds a malformed value");
            }
        }
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot list entries: " + e.what());
        return {};
    }
}

void PreferenceStore::set_error_reporter(ErrorReporter reporter) {
    reporter_ = std::move(reporter);
}

void PreferenceStore::report_sqlite(std::string_view action) const noexcept {
    try {
        std::string message = "preferences '" + name_ + "': cannot ";
        message += action;
        message += ": ";
        message += describe_error(db_.get());
        report(message);
    } catch (...) {
        static const std::string kFallback = "preferences: an SQLite error occurred";
        report(kFallback);
    }
}

void PreferenceStore::report(const std::string& message) const noexcept {
    try {
        if (reporter_) {
            reporter_(message);
        } else {
            std::cerr << "sortie: " << message << '\n';
        }
    } catch (...) {
        // A reporter that throws must not take the game down.
    }
}

}  // namespace sortie::storage
