#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

/// The -wal beside the file is not the database's own: its pages are of another size, or its
/// transactions carry another store's identity. Applying it would swap in another player's values.
class ForeignWal : public StorageError {
  public:
    ForeignWal(const std::string& message, std::string reason)
        : StorageError(message), reason_(std::move(reason)) {}

    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }

  private:
    std::string reason_;
};

/// Key/value preferences in one SQLite file (the game uses "prefs.sqlite3" in its data
/// directory). Each key holds a 32-bit int, a float or a string.
///
/// get/set/has_key/entries never throw: an SQLite error goes to the error reporter and the
/// call returns its fallback (a set is then dropped). Every set outside a batch is its own
/// committed transaction (WAL, synchronous=FULL): once it returns, the value is on disk; the sets
/// of a batch are on disk once the batch ends.
/// The file is kept in WAL mode for good: switching journal modes on every open and close needs
/// an exclusive lock and leaves a window in which a kill strands a hot journal. A connection
/// that finds the file locked waits for it (up to a few seconds) instead of failing at once.
/// A file this class creates is owner-only (0600), and SQLite gives its -wal and -shm the same
/// mode. Each store carries an identity in page 1 of its file, rewritten by every set, so a WAL
/// left from another database is told from its own before anything of it is applied.
///
/// Not thread-safe: statements are prepared once and reused, so use one store from one thread.
class PreferenceStore {
  public:
    using ErrorReporter = std::function<void(const std::string&)>;

    /// Opens `file`, creating it and its table if needed. Throws UnreadableStore when the file is
    /// not a readable store (it is left untouched), ForeignWal when its -wal is not its own (both
    /// left untouched), StorageError on other failures.
    [[nodiscard]] static PreferenceStore open(const std::filesystem::path& file);

    struct Recovered;
    /// open(), except that an unreadable store is moved aside with its companion files, as
    /// "NAME.unreadable-<UTC time>" (see keep_aside), and a fresh store is started in its place;
    /// a foreign -wal is moved aside alone, as "NAME-wal.foreign-<UTC time>", and the database
    /// opens as its own file holds it.
    /// Throws StorageError when the file cannot be opened, moved aside or copied.
    [[nodiscard]] static Recovered open_keeping_unreadable(const std::filesystem::path& file);

    /// A copy in memory of the store at `file` as a reader would see it now: the file's bytes with
    /// the committed transactions of its -wal applied, read without SQLite touching either file,
    /// so nothing beside it is created or changed, a running game's included. The copy goes
    /// through every step open() takes (table, statements, a trial set that is rolled back), so
    /// a store the next run cannot use fails here too. Sets are reported and ignored. A foreign
    /// -wal is left out (see `foreign_wal()`), as the next run leaves it out.
    /// Throws UnreadableStore when the file is not a readable store, FileTooLarge when it or its
    /// -wal holds more than `max_bytes`, StorageError when it is missing or cannot be used.
    [[nodiscard]] static PreferenceStore open_read_only(const std::filesystem::path& file,
                                                        std::size_t max_bytes = 256u << 20);
    /// A private store in memory (":memory:"), for tests.
    [[nodiscard]] static PreferenceStore in_memory();
    /// in_memory(), with SQLite opened at the first set: until then the store holds nothing, so
    /// reads answer their fallback at no cost. A placeholder replaced before anything is set is
    /// never opened at all.
    [[nodiscard]] static PreferenceStore in_memory_on_first_set();

    PreferenceStore(PreferenceStore&& other) noexcept;
    PreferenceStore& operator=(PreferenceStore&& other) noexcept;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    ~PreferenceStore();

    /// The stored value, or `fallback` when the key is missing or holds another type. A value that
    /// cannot be given as asked is reported with what it holds.
    [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const;
    [[nodiscard]] float get_float(std::string_view key, float fallback = 0.0f) const;
    [[nodiscard]] std::string get_string(std::string_view key,
                                         std::string_view fallback = "") const;

    /// Stores the value, replacing any previous value and type. NaN is kept as a quiet NaN. A set
    /// of the value a read just found there writes nothing: it is on disk already.
    void set_int(std::string_view key, std::int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    class Batch;
    /// Groups the sets made while the batch lives into one transaction, committed (and flushed
    /// once) when the last open batch of this store ends: a game event that stores several values
    /// keeps all of them or none, and returns with all of them on disk. Reads see the values set.
    /// A failed commit is reported with every key it held. The store must not be moved or
    /// replaced while a batch of it is open.
    [[nodiscard]] Batch batch();

    [[nodiscard]] bool has_key(std::string_view key) const;
    /// Every stored key, in key order (byte-wise, as std::string compares).
    [[nodiscard]] std::vector<PreferenceEntry> entries() const;

    /// Receives one message per error. An empty function restores the default, which writes
    /// the message to std::cerr. Exceptions thrown by the reporter are swallowed.
    void set_error_reporter(ErrorReporter reporter);

    [[nodiscard]] bool read_only() const noexcept { return read_only_; }

    /// Why the first set of this store that did not reach the disk failed; empty while every one
    /// has. A session whose preferences are not being kept must be told so.
    [[nodiscard]] const std::string& write_failure() const noexcept { return write_failure_; }

    /// For a store from open_read_only(): why its -wal was left out; empty when it was not.
    [[nodiscard]] const std::string& foreign_wal() const noexcept { return foreign_wal_; }

    /// Where the whole store was copied before a set replaced a value that a get could not read
    /// as the type asked for (malformed, or of another type): "NAME.malformed-<UTC time>". A set
    /// that cannot make the copy is refused, so such a value is never lost.
    [[nodiscard]] const std::optional<std::filesystem::path>& repair_copy() const noexcept {
        return repair_copy_;
    }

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
    /// Returns whether the store now at `file` is the one it built.
    static bool create_if_missing(const std::filesystem::path& file, const std::string& name);
    static void refuse_foreign_wal(const std::filesystem::path& file, const std::string& name);
    /// A database in memory holding `bytes`, checked page by page; throws UnreadableStore when
    /// they are not a readable store.
    static Db image_in_memory(std::string_view bytes, const std::string& name);
    /// Judges the store at `file` from a copy of its bytes, its -wal's commits applied, and throws
    /// UnreadableStore as open() would. SQLite's own open switches the file to WAL mode and
    /// checkpoints the -wal as it closes, so a store found damaged there is no longer the one
    /// given, and keeping it aside must keep what was given.
    /// Returns whether it judged: false when the file could not be read whole, and SQLite's own
    /// check must judge it.
    static bool judge_untouched(const std::filesystem::path& file, const std::string& name);
    void prepare_statements();
    void set_up(Mode mode);
    /// Opens the SQLite side of a store from in_memory_on_first_set(); false (reported) when it
    /// cannot.
    [[nodiscard]] bool open_deferred(std::string_view key);
    void stamp_identity();
    void try_a_set();
    [[nodiscard]] bool copy_before_repair(std::string_view key);
    void note_misread(std::string_view key, const std::string& what) const;
    PreferenceStore(Db db, std::string name, Mode mode);

    [[nodiscard]] std::optional<PreferenceValue> load(std::string_view key) const;
    void store(std::string_view key, const ValueRef& value);
    /// Binds and runs the insert of one value; SQLite's result code.
    int write_row(std::string_view key, const ValueRef& value);
    /// Stamps the store's identity into the open transaction and commits it; SQLite's result.
    int stamp_and_commit() noexcept;
    /// Stamps and commits the transaction a batch holds; reports its keys when that fails.
    void commit_batch() noexcept;
    /// Rolls back the open transaction, which `rc` failed, and reports the batch's keys and
    /// `key` (when given) as not stored.
    void fail_transaction(std::optional<std::string_view> key, int rc) noexcept;
    /// Rolls back the open transaction after `rc` failed it; reports `keys` as not stored.
    void fail_write(const std::string& keys, int rc) noexcept;
    void report(const std::string& message) const noexcept;
    void report_sqlite(std::string_view action) const noexcept;
    void close() noexcept;

    Db db_;  // first member: destroyed last, after the statements
    Statement get_;
    Statement has_;
    Statement set_;
    Statement entries_;
    Statement begin_;
    Statement stamp_;
    Statement commit_;
    Statement rollback_;
    std::string name_;  // the file name, for messages
    std::string write_failure_;
    std::string foreign_wal_;
    std::uint32_t store_id_ = 0;
    /// Keys a get found holding something it could not give; a set of one first copies the store.
    mutable std::set<std::string, std::less<>> misread_keys_;
    /// What reads found (a value, or that there was none), kept while this session is the
    /// store's one writer, as the data directory's lock makes it: the game asks for the same few
    /// values every frame, and each question to SQLite took and dropped its file locks. A set
    /// forgets its key, so the next read asks the store again; a misread is never kept.
    mutable std::map<std::string, std::optional<PreferenceValue>, std::less<>> known_;
    std::optional<std::filesystem::path> repair_copy_;
    /// Open batches; their sets share one transaction, begun at the first of them.
    int batch_depth_ = 0;
    bool in_batch_transaction_ = false;
    /// The keys set in the batch's open transaction, for the report when it cannot commit.
    std::vector<std::string> batch_keys_;
    bool read_only_ = false;
    bool opens_on_set_ = false;
    ErrorReporter reporter_;
};

class PreferenceStore::Batch {
  public:
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch();

  private:
    friend class PreferenceStore;
    explicit Batch(PreferenceStore& store) noexcept;

    PreferenceStore& store_;
};

struct PreferenceStore::Recovered {
    PreferenceStore store;
    /// Where the unreadable file was moved, when it was.
    std::optional<std::filesystem::path> kept_aside;
    /// What was wrong with it, without its name.
    std::string problem;
    /// Where a foreign -wal was moved, and why it is not the store's own.
    std::optional<std::filesystem::path> foreign_wal_kept;
    std::string foreign_wal_reason;
};

}  // namespace sortie::storage
