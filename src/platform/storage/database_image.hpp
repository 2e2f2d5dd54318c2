#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sortie::storage {

/// What an SQLite write-ahead log holds that a reader would apply: the frames of its committed
/// transactions, checked as SQLite checks them (salts and running checksums), up to the last
/// commit.
struct CommittedWal {
    std::uint32_t page_size = 0;
    /// The newest committed image of each page it holds, by page number (1-based).
    std::map<std::uint32_t, std::string_view> pages;
    /// The database's size in pages after the last commit; 0 when nothing is committed.
    std::uint32_t database_pages = 0;
};

/// The committed frames of `wal` (a -wal file's bytes, which must outlive the result). An empty
/// or headerless log, or one whose first frame fails its check, commits nothing.
[[nodiscard]] CommittedWal read_committed_wal(std::string_view wal);

/// Which store a database is: two values in page 1 of the file, which every write transaction
/// of a PreferenceStore rewrites, so every commit in its WAL carries them.
struct StoreIdentity {
    std::uint32_t application_id = 0;
    std::uint32_t store_id = 0;

    [[nodiscard]] bool known() const noexcept { return application_id != 0 || store_id != 0; }
    friend bool operator==(const StoreIdentity&, const StoreIdentity&) = default;
};

/// The identity in a database header (the first 100 bytes of page 1); nullopt when `page` is too
/// short to hold one.
[[nodiscard]] std::optional<StoreIdentity> identity_in(std::string_view page);

/// Why `wal` cannot belong to the database whose main file begins with `header`, if it cannot:
/// its pages are of another size, or its commits carry another store's identity (or none, where
/// every commit of ours carries ours). Empty when it may belong, or commits nothing.
[[nodiscard]] std::string foreign_wal_reason(std::string_view header, const CommittedWal& wal);

/// `database` as a reader sees it with `wal` applied, marked as a rollback-journal database so
/// that SQLite can open it from memory.
[[nodiscard]] std::string apply_wal(std::string database, const CommittedWal& wal);

}  // namespace sortie::storage
