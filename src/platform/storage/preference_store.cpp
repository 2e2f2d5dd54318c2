#include "platform/storage/preference_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/storage/database_image.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/printable.hpp"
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
/// open, not by some later read that would quietly give its fallback. The full check, since the
/// quick one misses keys out of order, where a set would land beside the value it replaces.
void check_integrity(sqlite3* db, const std::string& name) {
    const std::string verdict = run_or_throw(db, "PRAGMA integrity_check(1)", name);
    if (verdict != "ok") {
        throw unreadable(name, "the file is damaged (" + verdict + ")");
    }
}

sqlite3_stmt* prepare_or_throw(sqlite3* db, const char* sql, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw_open_error(name, db);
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
        throw unreadable(name, "file is not a database (no SQLite header)");
    }
}

std::string quote_key(std::string_view key) {
    std::string text = "'";
    text += key;
    text += "'";
    return text;
}

/// "Sort": marks a database as a preference store of this game.
constexpr std::uint32_t kApplicationId = 0x536f7274;
/// The game's WAL stays near a thousand pages; a larger one is left to SQLite alone.
constexpr std::size_t kMaxWalCheckBytes = 256u << 20;
constexpr std::string_view kProbeKey = "\x01sortie-probe";
/// At most this much of a stored text is shown in a message.
constexpr std::size_t kShownTextBytes = 60;

std::uint32_t new_store_id() {
    std::random_device random;
    std::uint32_t id = 0;
    while (id == 0) {
        id = random() & 0x7FFFFFFFu;  // PRAGMA user_version is signed: stay positive
    }
    return id;
}

/// What the value column of `row` holds, in words: "the text 'abc'", "a blob of 3 bytes".
std::string describe_stored(sqlite3_stmt* row, int value_column) {
    switch (sqlite3_column_type(row, value_column)) {
        case SQLITE_INTEGER:
            return "the integer " + std::to_string(sqlite3_column_int64(row, value_column));
        case SQLITE_FLOAT: {
            std::ostringstream text;
            text << std::setprecision(17) << sqlite3_column_double(row, value_column);
            return "the float " + text.str();
        }
        case SQLITE_TEXT: {
            const std::string_view text = column_text(row, value_column);
            std::string shown = printable(text.substr(0, kShownTextBytes));
            if (text.size() > kShownTextBytes) {
                shown += "...";
            }
            return "the text '" + shown + "'";
        }
        case SQLITE_BLOB:
            return "a blob of " + std::to_string(sqlite3_column_bytes(row, value_column)) +
                   " bytes";
        default:
            return "NULL";
    }
}

/// The file's bytes as they are now, with the transactions of its -wal applied. The WAL is read
/// before and after the file: a game checkpointing meanwhile only copies pages the second read
/// still holds, unless it restarted the log, which changes its header, and then we read again.
struct StoreImage {
    std::string bytes;
    std::string foreign_wal;
};

StoreImage read_image(const fs::path& file, std::size_t max_bytes) {
    const fs::path wal_file = file.string() + "-wal";
    for (int attempt = 0;; ++attempt) {
        const std::optional<std::string> wal_before = read_file(wal_file, max_bytes);
        std::optional<std::string> database = read_file(file, max_bytes);
        if (!database) {
            throw os_error("open preferences", file, ENOENT);
        }
        const std::optional<std::string> wal = read_file(wal_file, max_bytes);
        const auto header = [](const std::optional<std::string>& bytes) {
            return bytes ? std::string_view(*bytes).substr(0, 32) : std::string_view();
        };
        if (header(wal_before) != header(wal) && attempt < 8) {
            continue;
        }
        const CommittedWal committed = wal ? read_committed_wal(*wal) : CommittedWal{};
        StoreImage image;
        image.foreign_wal =
            foreign_wal_reason(std::string_view(*database).substr(0, 100), committed);
        image.bytes =
            apply_wal(std::move(*database), image.foreign_wal.empty() ? committed : CommittedWal{});
        return image;
    }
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

PreferenceStore PreferenceStore::in_memory() {
    return open_at(fs::path(), Mode::kMemory);
}

PreferenceStore PreferenceStore::in_memory_on_first_set() {
    PreferenceStore store(Db(), ":memory:", Mode::kMemory);
    store.opens_on_set_ = true;
    return store;
}

bool PreferenceStore::open_deferred(std::string_view key) {
    try {
        PreferenceStore opened = in_memory();
        opened.reporter_ = std::move(reporter_);
        *this = std::move(opened);
        return true;
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot set " + quote_key(key) + ": " + e.what());
        return false;
    }
}

bool PreferenceStore::create_if_missing(const fs::path& file, const std::string& name) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 || errno != ENOENT) {
        return false;  // there already, or SQLite will say why it cannot be opened
    }
    // A new store is built whole under a temporary name and renamed into place: built where it
    // stands, a kill in its first transaction would leave a hot journal that a read-only open
    // cannot roll back. Killed builders leave only temporaries, swept here. The file is made
    // 0600 (SQLite would make it 0644 less the umask), and its -wal and -shm copy that mode.
    remove_stray_temporaries(file);
    return create_atomically(file, [&name](const fs::path& temp) {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(sqlite_filename(temp).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK) {
            throw_open_error(name, db.get());
        }
        sqlite3_extended_result_codes(db.get(), 1);
        // Nothing reads the temporary before it is whole and flushed, which create_atomically
        // does once, so it is built in one transaction with no journal or flush of its own.
        run_or_throw(db.get(), "PRAGMA synchronous=OFF", name);
        run_or_throw(db.get(), "PRAGMA journal_mode=MEMORY", name);
        run_or_throw(db.get(), "BEGIN IMMEDIATE", name);
        run_or_throw(db.get(), kSchemaSql, name);
        run_or_throw(db.get(), ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(),
                     name);
        run_or_throw(db.get(), ("PRAGMA user_version=" + std::to_string(new_store_id())).c_str(),
                     name);
        run_or_throw(db.get(), "COMMIT", name);
        run_or_throw(db.get(), "PRAGMA journal_mode=WAL", name);
    });
}

void PreferenceStore::refuse_foreign_wal(const fs::path& file, const std::string& name) {
    std::optional<std::string> wal;
    try {
        wal = read_file(file.string() + "-wal", kMaxWalCheckBytes);
    } catch (const FileTooLarge&) {
        return;  // far beyond what the game writes; SQLite judges it as it opens
    }
    if (!wal) {
        return;
    }
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    std::string header(100, '\0');
    ssize_t got = -1;
    if (fd >= 0) {
        got = ::pread(fd, header.data(), header.size(), 0);
        ::close(fd);
    }
    header.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::string reason = foreign_wal_reason(header, read_committed_wal(*wal));
    if (!reason.empty()) {
        throw ForeignWal(
            "cannot open preferences '" + name + "': its -wal is not its own (" + reason + ")",
            reason);
    }
}

PreferenceStore::Recovered PreferenceStore::open_keeping_unreadable(const fs::path& file) {
    Recovered recovered{in_memory_on_first_set(), std::nullopt, {}, std::nullopt, {}};
    for (int attempt = 0;; ++attempt) {
        try {
            recovered.store = open(file);
            return recovered;
        } catch (const ForeignWal& foreign) {
            if (recovered.foreign_wal_kept || attempt > 2) {
                throw;
            }
            recovered.foreign_wal_reason = foreign.reason();
            recovered.foreign_wal_kept = keep_aside(file.string() + "-wal", "foreign");
            // The index of the log that is gone would mislead the next reader.
            ::unlink((file.string() + "-shm").c_str());
        } catch (const UnreadableStore& failure) {
            if (recovered.kept_aside || attempt > 2) {
                throw;
            }
            recovered.problem = failure.reason();
            try {
                recovered.kept_aside = keep_aside(file, "unreadable", kCompanionSuffixes);
            } catch (const StorageError&) {
                // Another start-up may have moved it meanwhile; a fresh store is what it left.
                if (file_exists(file)) {
                    throw;
                }
                recovered.problem.clear();
            }
        }
    }
}

PreferenceStore PreferenceStore::open_at(const fs::path& file, Mode mode) {
    if (mode != Mode::kMemory && file.empty()) {
        throw StorageError("cannot open preferences: the path is empty");
    }
    const std::string name = mode == Mode::kMemory ? ":memory:" : file.string();
    const std::string filename = mode == Mode::kMemory ? ":memory:" : sqlite_filename(file);
    bool judged = false;
    if (mode != Mode::kMemory) {
        reject_foreign_file(file, name);
        const bool built_here = create_if_missing(file, name);
        refuse_foreign_wal(file, name);
        // A store this open has just built whole needs no judging.
        judged = built_here || judge_untouched(file, name);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(filename.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);  // a handle comes back even on failure and must be closed
    if (rc != SQLITE_OK) {
        throw_open_error(name, db.get());
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    // The copy judged is what this connection reads, so a second pass over the file would only
    // repeat it; the check comes before the switch to WAL mode, which writes page 1.
    if (mode != Mode::kMemory && !judged) {
        check_integrity(db.get(), name);
    }
    std::string journal_mode = run_or_throw(db.get(), "PRAGMA journal_mode", name);
    if (journal_mode != "wal" && journal_mode != "memory") {
        journal_mode = run_or_throw(db.get(), "PRAGMA journal_mode=WAL", name);
    }
    run_or_throw(db.get(), "PRAGMA synchronous=FULL", name);
    PreferenceStore store(std::move(db), name, mode);
    store.set_up(mode);
    if (mode == Mode::kReadWrite && journal_mode != "wal") {
        store.report("preferences '" + name + "': cannot use WAL mode, staying in '" +
                     journal_mode + "' mode");
    }
    return store;
}

PreferenceStore::Db PreferenceStore::image_in_memory(std::string_view bytes,
                                                     const std::string& name) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        throw_open_error(name, db.get());
    }
    sqlite3_extended_result_codes(db.get(), 1);
    if (!bytes.empty()) {
        auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
        if (buffer == nullptr) {
            throw StorageError("cannot open preferences '" + name + "': out of memory");
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        const auto size = static_cast<sqlite3_int64>(bytes.size());
        // SQLite owns the buffer from here, whatever the result.
        if (sqlite3_deserialize(db.get(), "main", buffer, size, size,
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
            SQLITE_OK) {
            throw_open_error(name, db.get());
        }
    }
    check_integrity(db.get(), name);
    return db;
}

bool PreferenceStore::judge_untouched(const fs::path& file, const std::string& name) {
    StoreImage image;
    try {
        image = read_image(file, kMaxWalCheckBytes);
    } catch (const StorageError&) {
        return false;  // missing, not readable or far too large: SQLite says why as it opens
    }
    (void)image_in_memory(image.bytes, name);
    return true;
}

PreferenceStore PreferenceStore::open_read_only(const fs::path& file, std::size_t max_bytes) {
    if (file.empty()) {
        throw StorageError("cannot open preferences: the path is empty");
    }
    const std::string name = file.string();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        throw os_error("open preferences", file, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw StorageError("cannot open preferences: '" + name + "' is not a regular file");
    }
    reject_foreign_file(file, name);
    StoreImage image = read_image(file, max_bytes);
    Db db = image_in_memory(image.bytes, name);
    PreferenceStore store(std::move(db), name, Mode::kReadOnly);
    store.foreign_wal_ = std::move(image.foreign_wal);
    store.set_up(Mode::kReadOnly);
    return store;
}

void PreferenceStore::set_up(Mode mode) {
    sqlite3* handle = db_.get();
    run_or_throw(handle, kSchemaSql, name_);
    const std::uint32_t stored_id =
        static_cast<std::uint32_t>(std::stoll(run_or_throw(handle, "PRAGMA user_version", name_)));
    const std::uint32_t application = static_cast<std::uint32_t>(
        std::stoll(run_or_throw(handle, "PRAGMA application_id", name_)));
    store_id_ = application == kApplicationId && stored_id != 0 ? stored_id : new_store_id();
    prepare_statements();
    // A view or a trigger planted in the file can make every set fail; say so now, before play,
    // rather than at the first coin.
    try_a_set();
    if (mode == Mode::kReadWrite && (application != kApplicationId || stored_id != store_id_)) {
        stamp_identity();
    }
}

void PreferenceStore::stamp_identity() {
    sqlite3* handle = db_.get();
    run_or_throw(handle, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(),
                 name_);
    run_or_throw(handle, ("PRAGMA user_version=" + std::to_string(store_id_)).c_str(), name_);
    // Into the file itself, so a WAL written from now on is judged against it.
    run_or_throw(handle, "PRAGMA wal_checkpoint(TRUNCATE)", name_);
}

void PreferenceStore::try_a_set() {
    int rc = sqlite3_step(begin_.get());
    sqlite3_reset(begin_.get());
    if (rc == SQLITE_DONE) {
        StatementUse use(set_.get());
        rc = bind_text(set_.get(), 1, kProbeKey);
        if (rc == SQLITE_OK) {
            rc = bind_text(set_.get(), 2, kIntKind);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_bind_int(set_.get(), 3, 0);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(set_.get());
        }
        if (rc == SQLITE_DONE) {
            rc = sqlite3_step(stamp_.get());
            sqlite3_reset(stamp_.get());
        }
    }
    std::string reason = describe_error(db_.get());
    if (rc == SQLITE_DONE) {
        // A trigger may drop or change a value without an error: what was set must read back.
        StatementUse use(get_.get());
        if (bind_text(get_.get(), 1, kProbeKey) != SQLITE_OK ||
            sqlite3_step(get_.get()) != SQLITE_ROW ||
            decode(get_.get(), 0) != std::optional<PreferenceValue>(std::int32_t{0})) {
            rc = SQLITE_MISMATCH;
            reason = "a value set does not read back as it was set";
        }
    }
    sqlite3_step(rollback_.get());
    sqlite3_reset(rollback_.get());
    if (rc != SQLITE_DONE) {
        throw StorageError("cannot open preferences '" + name_ + "': a value cannot be stored (" +
                           reason + ")");
    }
}

void PreferenceStore::prepare_statements() {
    sqlite3* handle = db_.get();
    get_.reset(prepare_or_throw(handle, kGetSql, name_));
    has_.reset(prepare_or_throw(handle, kHasSql, name_));
    entries_.reset(prepare_or_throw(handle, kEntriesSql, name_));
    set_.reset(prepare_or_throw(handle, kSetSql, name_));
    begin_.reset(prepare_or_throw(handle, "BEGIN IMMEDIATE", name_));
    stamp_.reset(prepare_or_throw(
        handle, ("PRAGMA user_version=" + std::to_string(store_id_)).c_str(), name_));
    commit_.reset(prepare_or_throw(handle, "COMMIT", name_));
    rollback_.reset(prepare_or_throw(handle, "ROLLBACK", name_));
}

PreferenceStore::PreferenceStore(Db db, std::string name, Mode mode)
    : db_(std::move(db)), name_(std::move(name)), read_only_(mode == Mode::kReadOnly) {}

// An open batch's transaction is committed before its connection changes hands: the batch
// stays with the store it was opened on.
PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept
    : db_((other.commit_batch(), std::move(other.db_))),
      get_(std::move(other.get_)),
      has_(std::move(other.has_)),
      set_(std::move(other.set_)),
      entries_(std::move(other.entries_)),
      begin_(std::move(other.begin_)),
      stamp_(std::move(other.stamp_)),
      commit_(std::move(other.commit_)),
      rollback_(std::move(other.rollback_)),
      name_(std::move(other.name_)),
      write_failure_(std::move(other.write_failure_)),
      foreign_wal_(std::move(other.foreign_wal_)),
      store_id_(other.store_id_),
      misread_keys_(std::move(other.misread_keys_)),
      known_(std::move(other.known_)),
      repair_copy_(std::move(other.repair_copy_)),
      read_only_(other.read_only_),
      opens_on_set_(std::exchange(other.opens_on_set_, false)),
      reporter_(std::move(other.reporter_)) {}

PreferenceStore& PreferenceStore::operator=(PreferenceStore&& other) noexcept {
    if (this != &other) {
        close();
        other.commit_batch();
        db_ = std::move(other.db_);
        get_ = std::move(other.get_);
        has_ = std::move(other.has_);
        set_ = std::move(other.set_);
        entries_ = std::move(other.entries_);
        begin_ = std::move(other.begin_);
        stamp_ = std::move(other.stamp_);
        commit_ = std::move(other.commit_);
        rollback_ = std::move(other.rollback_);
        name_.swap(other.name_);
        write_failure_.swap(other.write_failure_);
        foreign_wal_.swap(other.foreign_wal_);
        store_id_ = other.store_id_;
        misread_keys_.swap(other.misread_keys_);
        known_.swap(other.known_);
        repair_copy_.swap(other.repair_copy_);
        read_only_ = other.read_only_;
        opens_on_set_ = std::exchange(other.opens_on_set_, false);
        reporter_.swap(other.reporter_);
    }
    return *this;
}

PreferenceStore::~PreferenceStore() {
    close();
}

void PreferenceStore::close() noexcept {
    commit_batch();
    get_.reset();
    has_.reset();
    set_.reset();
    entries_.reset();
    begin_.reset();
    stamp_.reset();
    commit_.reset();
    rollback_.reset();
    db_.reset();
    known_.clear();
}

void PreferenceStore::note_misread(std::string_view key, const std::string& what) const {
    misread_keys_.emplace(key);
    report("preferences '" + name_ + "': " + quote_key(printable(key)) + " holds " + what +
           "; it reads as the default, and the file is copied aside before the value is replaced");
}

std::optional<PreferenceValue> PreferenceStore::load(std::string_view key) const {
    try {
        if (opens_on_set_) {
            return std::nullopt;  // nothing set yet
        }
        if (!get_) {
            report("preferences: cannot read " + quote_key(key) + ": the store is closed");
            return std::nullopt;
        }
        if (const auto found = known_.find(key); found != known_.end()) {
            return found->second;
        }
        sqlite3_stmt* statement = get_.get();
        StatementUse use(statement);
        if (bind_text(statement, 1, key) != SQLITE_OK) {
            report_sqlite("read " + quote_key(key));
            return std::nullopt;
        }
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            known_.emplace(std::string(key), std::nullopt);
            return std::nullopt;
        }
        if (rc != SQLITE_ROW) {
            report_sqlite("read " + quote_key(key));
            return std::nullopt;
        }
        auto value = decode(statement, 0);
        if (!value) {
            note_misread(key, describe_stored(statement, 1) + " under the kind '" +
                                  printable(column_text(statement, 0)) + "'");
        } else {
            known_.emplace(std::string(key), value);
        }
        return value;
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot read " + quote_key(key) + ": " + e.what());
        return std::nullopt;
    }
}

namespace {

std::string describe_value(const PreferenceValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return "the int " + std::to_string(*number);
    }
    if (const auto* real = std::get_if<float>(&value)) {
        std::ostringstream text;
        text << *real;
        return "the float " + text.str();
    }
    return "the text '" + printable(std::get<std::string>(value).substr(0, kShownTextBytes)) + "'";
}

}  // namespace

std::int32_t PreferenceStore::get_int(std::string_view key, std::int32_t fallback) const {
    const auto value = load(key);
    if (value) {
        if (const auto* number = std::get_if<std::int32_t>(&*value)) {
            return *number;
        }
        note_misread(key, describe_value(*value) + " where an int is read");
    }
    return fallback;
}

float PreferenceStore::get_float(std::string_view key, float fallback) const {
    const auto value = load(key);
    if (value) {
        if (const auto* number = std::get_if<float>(&*value)) {
            return *number;
        }
        note_misread(key, describe_value(*value) + " where a float is read");
    }
    return fallback;
}

std::string PreferenceStore::get_string(std::string_view key, std::string_view fallback) const {
    auto value = load(key);
    if (value) {
        if (auto* text = std::get_if<std::string>(&*value)) {
            return std::move(*text);
        }
        note_misread(key, describe_value(*value) + " where a text is read");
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

bool PreferenceStore::copy_before_repair(std::string_view key) {
    if (repair_copy_ || !misread_keys_.contains(key) || name_ == ":memory:") {
        return true;
    }
    try {
        const fs::path file(name_);
        const std::string stem = name_ + ".malformed-" + utc_timestamp();
        for (int attempt = 1; attempt <= 100 && !repair_copy_; ++attempt) {
            const fs::path copy = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
            const bool made = create_atomically(copy, [this](const fs::path& temp) {
                sqlite3* raw = nullptr;
                const int rc = sqlite3_open_v2(sqlite_filename(temp).c_str(), &raw,
                                               SQLITE_OPEN_READWRITE, nullptr);
                Db destination(raw);
                if (rc != SQLITE_OK) {
                    throw_open_error(temp.string(), destination.get());
                }
                sqlite3_backup* backup =
                    sqlite3_backup_init(destination.get(), "main", db_.get(), "main");
                if (backup == nullptr) {
                    throw_open_error(temp.string(), destination.get());
                }
                const int step = sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
                if (step != SQLITE_DONE) {
                    throw StorageError("cannot copy preferences '" + name_ +
                                       "': " + sqlite3_errstr(step));
                }
            });
            if (made) {
                repair_copy_ = copy;
            }
        }
        if (!repair_copy_) {
            throw StorageError("every name tried for the copy is taken");
        }
        report("preferences '" + name_ + "': before replacing the value of " +
               quote_key(printable(key)) + ", the whole file was copied to " +
               repair_copy_->string());
        return true;
    } catch (const std::exception& e) {
        const std::string message =
            "preferences '" + name_ + "': cannot set " + quote_key(printable(key)) +
            ": its stored value could not be copied aside first (" + e.what() + ")";
        if (write_failure_.empty()) {
            write_failure_ = message;
        }
        report(message);
        return false;
    }
}

namespace {

/// Whether `known` is `value` exactly, so that storing it again would change nothing: a float
/// bit for bit, since 0.0 and -0.0 compare equal but are stored apart.
bool holds(const std::optional<PreferenceValue>& known, const auto& value) {
    if (!known || known->index() != value.index()) {
        return false;
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return std::get<std::int32_t>(*known) == *number;
    }
    if (const auto* real = std::get_if<float>(&value)) {
        // The browser's library has no std::bit_cast.
        return std::memcmp(&std::get<float>(*known), real, sizeof(float)) == 0;
    }
    return std::get<std::string>(*known) == std::get<std::string_view>(value);
}

}  // namespace

PreferenceStore::Batch PreferenceStore::batch() {
    return Batch(*this);
}

PreferenceStore::Batch::Batch(PreferenceStore& store) noexcept : store_(store) {
    ++store_.batch_depth_;
}

PreferenceStore::Batch::~Batch() {
    // A store moved or replaced meanwhile has committed what the batch held already.
    if (store_.batch_depth_ > 0 && --store_.batch_depth_ == 0) {
        store_.commit_batch();
    }
}

int PreferenceStore::write_row(std::string_view key, const ValueRef& value) {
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
    return rc;
}

void PreferenceStore::fail_write(const std::string& keys, int rc) noexcept {
    try {
        const std::string reason = rc == SQLITE_DONE ? "not stored" : describe_error(db_.get());
        if (db_ && sqlite3_get_autocommit(db_.get()) == 0) {
            sqlite3_step(rollback_.get());
            sqlite3_reset(rollback_.get());
        }
        // Reads in the transaction may have kept values that are gone with it.
        known_.clear();
        const std::string message =
            "preferences '" + name_ + "': cannot set " + keys + ": " + reason;
        if (write_failure_.empty()) {
            write_failure_ = message;
        }
        report(message);
    } catch (...) {
        known_.clear();
        report("preferences: a set could not be stored");
    }
}

int PreferenceStore::stamp_and_commit() noexcept {
    // Page 1 carries the store's identity into every transaction of the WAL.
    int rc = sqlite3_step(stamp_.get());
    sqlite3_reset(stamp_.get());
    if (rc == SQLITE_DONE) {
        rc = sqlite3_step(commit_.get());
        sqlite3_reset(commit_.get());
    }
    return rc;
}

void PreferenceStore::fail_transaction(std::optional<std::string_view> key, int rc) noexcept {
    std::string keys;
    try {
        for (const std::string& earlier : batch_keys_) {
            keys += quote_key(printable(earlier)) + ", ";
        }
        keys += key ? quote_key(*key) : std::string();
        if (keys.ends_with(", ")) {
            keys.resize(keys.size() - 2);
        }
    } catch (...) {
        keys = "a batch of values";
    }
    in_batch_transaction_ = false;
    batch_keys_.clear();
    fail_write(keys, rc);
}

void PreferenceStore::commit_batch() noexcept {
    if (!in_batch_transaction_) {
        return;
    }
    if (const int rc = stamp_and_commit(); rc != SQLITE_DONE) {
        fail_transaction(std::nullopt, rc);
    }
    in_batch_transaction_ = false;
    batch_keys_.clear();
}

void PreferenceStore::store(std::string_view key, const ValueRef& value) {
    try {
        if (read_only_) {
            report("preferences '" + name_ + "': cannot set " + quote_key(key) +
                   ": the store is open read-only");
            return;
        }
        if (opens_on_set_ && !open_deferred(key)) {
            return;
        }
        if (!set_) {
            report("preferences: cannot set " + quote_key(key) + ": the store is closed");
            return;
        }
        if (const auto found = known_.find(key); found != known_.end()) {
            if (holds(found->second, value)) {
                return;
            }
            known_.erase(found);
        }
        if (misread_keys_.contains(key) && !repair_copy_ && in_batch_transaction_) {
            commit_batch();  // the copy keeps what is committed, the value to replace included
        }
        if (!copy_before_repair(key)) {
            return;
        }
        int rc = SQLITE_DONE;
        if (batch_depth_ == 0 || !in_batch_transaction_) {
            rc = sqlite3_step(begin_.get());
            sqlite3_reset(begin_.get());
        }
        if (rc == SQLITE_DONE) {
            rc = write_row(key, value);
        }
        if (rc == SQLITE_DONE && batch_depth_ > 0) {
            in_batch_transaction_ = true;
            batch_keys_.emplace_back(key);
            misread_keys_.erase(std::string(key));
            return;
        }
        if (rc == SQLITE_DONE) {
            rc = stamp_and_commit();
        }
        if (rc != SQLITE_DONE) {
            fail_transaction(key, rc);
            return;
        }
        misread_keys_.erase(std::string(key));
    } catch (const std::exception& e) {
        report("preferences '" + name_ + "': cannot set " + quote_key(key) + ": " + e.what());
    }
}

bool PreferenceStore::has_key(std::string_view key) const {
    try {
        if (opens_on_set_) {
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
        if (opens_on_set_) {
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
                report("preferences '" + name_ + "': " + quote_key(printable(key)) + " holds " +
                       describe_stored(statement, 2) + " under the kind '" +
                       printable(column_text(statement, 1)) + "'");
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
