#include "platform/storage/preference_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <thread>
#include <utility>

#include "platform/storage/files.hpp"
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

// Another start-up, or a `state` reading the file, holds a lock only for a moment.
constexpr int kBusyTimeoutMs = 5000;
constexpr std::string_view kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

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

UnreadableStore unreadable(const std::string& name, const std::string& reason) {
    return UnreadableStore("cannot open preferences '" + name + "': " + reason, reason);
}

[[noreturn]] void throw_open_error(const std::string& name, sqlite3* db) {
    const std::string reason = describe_error(db);
    const int primary = db != nullptr ? sqlite3_extended_errcode(db) & 0xFF : SQLITE_NOMEM;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        throw unreadable(name, reason);
    }
    throw StorageError("cannot open preferences '" + name + "': " + reason);
}

bool is_busy(int rc) {
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

/// Runs one statement during open; returns the first column of its first row, if any.
/// SQLite answers some lock conflicts (a journal-mode change, a schema read racing a writer)
/// with SQLITE_BUSY at once, without its busy handler; those are retried until the same
/// deadline the busy handler keeps.
std::string run_or_throw(sqlite3* db, const char* sql, const std::string& name) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        std::string first;
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(raw);
            if (rc == SQLITE_ROW) {
                first = column_text(raw, 0);
                while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
                }
            }
        }
        sqlite3_finalize(raw);
        if (rc == SQLITE_DONE) {
            return first;
        }
        if (!is_busy(rc) || std::chrono::steady_clock::now() >= deadline) {
            throw_open_error(name, db);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/// Reads every page of the file once, so a store that was cut short or damaged is found at
/// open, not by some later read that would quietly give its fallback.
void check_integrity(sqlite3* db, const std::string& name) {
    const std::string verdict = run_or_throw(db, "PRAGMA quick_check(1)", name);
    if (verdict != "ok") {
        throw unreadable(name, "the file is damaged (" + verdict + ")");
    }
}

bool has_table(sqlite3* db, const std::string& name) {
    return !run_or_throw(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                         name)
                .empty();
}

sqlite3_stmt* prepare_or_throw(sqlite3* db, const char* sql, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw_open_error(name, db);
    }
    return raw;
}

/// A read-only "file:" URI for `file` that tells SQLite nothing else changes it, so it reads the
/// file as it is and creates no -shm/-wal beside it.
std::string immutable_uri(const fs::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = file.is_absolute() ? "file://" : "file:";
    for (const char c : file.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x21 || byte >= 0x7F) {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

bool exists_beside(const fs::path& file, std::string_view suffix) {
    struct stat info {};
    return ::lstat((file.string() + std::string(suffix)).c_str(), &info) == 0;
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
        throw unreadable(name, "file is not a database (no SQLite header)");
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

void PreferenceStore::create_if_missing(const fs::path& file, const std::string& name) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT) {
        return;  // there already, or SQLite will say why it cannot be opened
    }
    // A new store is built whole under a temporary name and renamed into place: built where it
    // stands, a kill in its first transaction would leave a hot journal that a read-only open
    // cannot roll back. Killed builders leave only temporaries, swept here. The file is made
    // 0600 (SQLite would make it 0644 less the umask), and its -wal and -shm copy that mode.
    remove_stray_temporaries(file);
    create_atomically(file, [&name](const fs::path& temp) {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(sqlite_filename(temp).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK) {
            throw_open_error(name, db.get());
        }
        sqlite3_extended_result_codes(db.get(), 1);
        run_or_throw(db.get(), "PRAGMA journal_mode=WAL", name);
        run_or_throw(db.get(), "PRAGMA synchronous=FULL", name);
        run_or_throw(db.get(), kSchemaSql, name);
    });
}

PreferenceStore::Recovered PreferenceStore::open_keeping_unreadable(const fs::path& file) {
    try {
        return Recovered{open(file), std::nullopt, {}};
    } catch (const UnreadableStore& failure) {
        std::string problem = failure.reason();
        fs::path kept = keep_aside(file, "unreadable", kCompanionSuffixes);
        return Recovered{open(file), std::move(kept), std::move(problem)};
    }
}

PreferenceStore PreferenceStore::open_at(const fs::path& file, Mode mode) {
    if (mode != Mode::kMemory && file.empty()) {
        throw StorageError("cannot open preferences: the path is empty");
    }
    const std::string name = mode == Mode::kMemory ? ":memory:" : file.string();
    std::string filename = mode == Mode::kMemory ? ":memory:" : sqlite_filename(file);
    int flags =
        mode == Mode::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

    if (mode != Mode::kMemory) {
        reject_foreign_file(file, name);
    }
    if (mode == Mode::kReadWrite) {
        create_if_missing(file, name);
    }
    if (mode == Mode::kReadOnly) {
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0) {
            throw os_error("open preferences", file, errno);
        }
        // No -wal means no connection has the file open and every commit is in the file itself:
        // read it as it stands. Otherwise SQLite must see the WAL (and may create the -shm).
        if (!exists_beside(file, "-wal") && !exists_beside(file, "-journal")) {
            filename = immutable_uri(file);
            flags |= SQLITE_OPEN_URI;
        }
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(filename.c_str(), &raw, flags, nullptr);
    Db db(raw);  // a handle comes back even on failure and must be closed
    if (rc != SQLITE_OK) {
        throw_open_error(name, db.get());
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    std::string journal_mode;
    if (mode != Mode::kReadOnly) {
        journal_mode = run_or_throw(db.get(), "PRAGMA journal_mode", name);
        if (journal_mode != "wal" && journal_mode != "memory") {
            journal_mode = run_or_throw(db.get(), "PRAGMA journal_mode=WAL", name);
        }
        run_or_throw(db.get(), "PRAGMA synchronous=FULL", name);
    }
    if (mode != Mode::kMemory) {
        check_integrity(db.get(), name);
    }
    if (mode != Mode::kReadOnly) {
        run_or_throw(db.get(), kSchemaSql, name);
    }

    PreferenceStore store(std::move(db), name, mode);
    if (mode == Mode::kReadWrite && journal_mode != "wal") {
        store.report("preferences '" + name + "': cannot use WAL mode, staying in '" +
                     journal_mode + "' mode");
    }
    if (mode == Mode::kReadOnly && !has_table(store.db_.get(), name)) {
        store.empty_ = true;
        return store;
    }
    store.prepare_statements();
    return store;
}

void PreferenceStore::prepare_statements() {
    sqlite3* handle = db_.get();
    get_.reset(prepare_or_throw(handle, kGetSql, name_));
    has_.reset(prepare_or_throw(handle, kHasSql, name_));
    entries_.reset(prepare_or_throw(handle, kEntriesSql, name_));
    if (!read_only_) {
        set_.reset(prepare_or_throw(handle, kSetSql, name_));
    }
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
      empty_(other.empty_),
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
        empty_ = other.empty_;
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
    db_.reset();
}

std::optional<PreferenceValue> PreferenceStore::load(std::string_view key) const {
    try {
        if (empty_) {
            return std::nullopt;
        }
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
        if (empty_) {
            return false;
        }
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
        if (empty_) {
            return {};
        }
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
