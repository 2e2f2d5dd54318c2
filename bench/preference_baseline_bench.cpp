// A bare SQLite insert with the preference store's own settings (WAL journal, full sync, the same
// table and statement, prepared once), so BM_PreferenceSetInt's ratio says what the store adds to
// a committed, flushed write; BM_BareSqliteOpenSameSettings does the same for opening a store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "temp_dir.hpp"

namespace {

// Lets unique_ptr close the handle on every return path. A statement's owner must be declared
// after the database's, so that it is destroyed first: sqlite3_close refuses to close while
// statements are unfinalized.
struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

void BM_BareSqliteInsertSameSettings(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2((dir / "bare.sqlite3").c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the result is checked, since a failed open usually still hands back a
    // handle that has to be closed.
    const std::unique_ptr<sqlite3, CloseDb> db(raw);
    if (opened != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_busy_timeout(db.get(), 1000);
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL,"
        " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID";
    sqlite3_stmt* prepared = nullptr;
    // The order matters: the insert can be prepared only once the table exists, and || skips the
    // prepare when the set-up fails. In either failure prepared stays null, so there is nothing to
    // finalize.
    if (sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(db.get(),
                           "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                           -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot set the database up");
        return;
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> insert(prepared);
    std::int32_t value = 0;
    for (auto _ : state) {
        // SQLITE_STATIC spares a copy, which is allowed because string literals outlive the
        // statement.
        sqlite3_bind_text(insert.get(), 1, "video.width", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert.get(), 2, "int", -1, SQLITE_STATIC);
        // The key stays the same and the value changes, so each pass replaces one row and the
        // table does not grow.
        sqlite3_bind_int(insert.get(), 3, value++);
        // No transaction is open, so each step commits by itself, and SQLITE_DONE means the commit
        // has happened.
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            state.SkipWithError("the insert failed");
            break;
        }
        // A statement that has been stepped must be reset before it can be bound again in the next
        // pass.
        sqlite3_reset(insert.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSqliteInsertSameSettings)->Unit(benchmark::kMicrosecond);

void BM_BareSqliteOpenSameSettings(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    const std::string file = (dir / "bare.sqlite3").string();
    // Also writes key.0, so the select in the loop has a row to find.
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL,"
        " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), value) WITHOUT ROWID;"
        "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES ('key.0', 'int', 0)";
    // Everything is timed, from opening the file to closing it when the owners leave scope. The
    // first pass creates the file; later ones find it there.
    for (auto _ : state) {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(file.c_str(), &raw,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const std::unique_ptr<sqlite3, CloseDb> db(raw);
        sqlite3_stmt* prepared = nullptr;
        if (opened != SQLITE_OK ||
            sqlite3_exec(db.get(), setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db.get(), "SELECT kind, value FROM prefs WHERE key = ?1", -1,
                               SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
            // Harmless when nothing was prepared, as finalizing null does nothing; db closes
            // itself on the return.
            sqlite3_finalize(prepared);
            state.SkipWithError("cannot open the database");
            return;
        }
        // Declared after db, so it is finalized before the connection closes at the end of each
        // pass.
        const std::unique_ptr<sqlite3_stmt, FinalizeStatement> select(prepared);
        sqlite3_busy_timeout(db.get(), 1000);
        sqlite3_bind_text(select.get(), 1, "key.0", -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(select.get()));
    }
}
BENCHMARK(BM_BareSqliteOpenSameSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
