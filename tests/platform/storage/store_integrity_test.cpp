/*
 * Opens preference stores whose files were edited by hand, damaged, paired with a wrong WAL or
 * left by a process that died, and checks what is read, refused, copied or kept aside. A bad file
 * is made by creating a good store, closing it and altering its files through SQLite or plain I/O,
 * before the store is opened again. Snapshots of the directory's bytes, taken just before a call,
 * show whether that call wrote anything. The last tests cover the session lock and the permissions
 * of the data directory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/data_dir.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/storage/session_lock.hpp"
#include "store_fixture.hpp"

namespace sortie::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class StoreIntegrity : public test::StoreTest {};

TEST_F(StoreIntegrity, AMalformedValueIsNamedAndTheFileIsCopiedBeforeItIsReplaced) {
    struct Case {
        std::string sql_value;
        std::string described;
    };
    // The integer case is valid to SQLite but exceeds 2147483647, the largest 32-bit value, so it
    // has to be reported instead of truncated.
    const std::vector<Case> cases = {
        {"'1,100'", "the text '1,100'"},
        {"x'00ff'", "a blob of 2 bytes"},
        {"NULL", "NULL"},
        {"12.5", "the float 12.5"},
        {"99999999999", "the integer 99999999999"},
    };
    for (const Case& c : cases) {
        // Copies and errors left by the previous case would upset the counts of one below, so both
        // the directory and errors_ start empty.
        fs::remove_all(dir());
        fs::create_directories(dir());
        errors_.clear();
        { auto store = PreferenceStore::open(file_); }
        // The scope above has created the table and closed the store. Writing by SQL bypasses
        // set_int, so the row can say kind 'int' and still hold something else, such as ('coins',
        // 'int', '1,100').
        edit(file_, "INSERT INTO prefs VALUES ('coins', 'int', " + c.sql_value + ")");

        auto store = PreferenceStore::open(file_);
        capture_errors(store);
        // A malformed value reads as the caller's default and is reported once; the read neither
        // throws nor alters the row.
        EXPECT_EQ(store.get_int("coins", 0), 0) << c.sql_value;
        ASSERT_EQ(errors_.size(), 1U) << c.sql_value;
        EXPECT_THAT(errors_[0], HasSubstr("'coins' holds " + c.described)) << c.sql_value;
        EXPECT_FALSE(store.repair_copy()) << "a read alone copies nothing";

        // The set is what triggers the copy, which has to be made before the row is overwritten:
        // afterwards the old value would be nowhere.
        store.set_int("coins", 50);
        ASSERT_TRUE(store.repair_copy()) << c.sql_value;
        EXPECT_THAT(store.repair_copy()->filename().string(),
                    ::testing::StartsWith("prefs.sqlite3.malformed-"));
        EXPECT_EQ(store.get_int("coins"), 50);
        // The copy still holds the value the set replaced.
        auto copy = PreferenceStore::open(*store.repair_copy());
        // Both stores append to the same errors_, so the copy's report is the last element, not
        // the first.
        capture_errors(copy);
        EXPECT_FALSE(copy.get_int("coins", -1) == 50) << c.sql_value;
        EXPECT_THAT(errors_.back(), HasSubstr(c.described)) << c.sql_value;
        struct stat info {};
        ASSERT_EQ(::stat(store.repair_copy()->c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U);
        store.set_int("coins", 60);  // one copy per session is enough
        const auto names = listing();
        // The copy is still open as a store here, and SQLite may keep -wal and -shm files beside
        // it that share its prefix; they are not further copies.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& name) {
                                    return name.starts_with("prefs.sqlite3.malformed-") &&
                                           !name.ends_with("-wal") && !name.ends_with("-shm");
                                }),
                  1)
            << ::testing::PrintToString(names);
    }
}

TEST_F(StoreIntegrity, AWalFromAnotherDatabaseIsKeptAsideAndNotApplied) {
    const fs::path other = dir() / "other" / "prefs.sqlite3";
    fs::create_directories(other.parent_path());
    {
        auto store = PreferenceStore::open(file_);
        store.set_int("coins", 1100);
        store.set_int("Gun2", 1);
    }
    { auto store = PreferenceStore::open(other); }
    // The child dies before a checkpoint, so 999999 stays in the other store's WAL, ready to be
    // copied.
    leave_in_wal(other, 999999);
    // SQLite finds a WAL by its file name, so this copy now passes for the WAL of file_. The store
    // at file_ was closed above, with 1100 in its main file; copy_file would throw if a WAL were
    // still there.
    fs::copy_file(other.string() + "-wal", file_.string() + "-wal");
    // The subdirectory of the other store is not part of the snapshot, which takes regular files
    // directly in dir().
    const auto before = snapshot();

    // `state` shows the store without it and says so, touching nothing.
    {
        auto reader = PreferenceStore::open_read_only(file_);
        EXPECT_THAT(reader.foreign_wal(), HasSubstr("another database"));
        EXPECT_EQ(reader.get_int("coins"), 1100);
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_THROW((void)PreferenceStore::open(file_), ForeignWal);
    EXPECT_EQ(snapshot(), before);

    // This open moves past the WAL that plain open refuses: the WAL's bytes are kept under a new
    // name, and the store still answers 1100, not 999999.
    auto recovered = PreferenceStore::open_keeping_unreadable(file_);
    ASSERT_TRUE(recovered.foreign_wal_kept);
    EXPECT_THAT(recovered.foreign_wal_kept->filename().string(),
                ::testing::StartsWith("prefs.sqlite3-wal.foreign-"));
    EXPECT_EQ(slurp(*recovered.foreign_wal_kept), before.at("prefs.sqlite3-wal"));
    EXPECT_EQ(recovered.store.get_int("coins"), 1100);
    EXPECT_EQ(recovered.store.get_int("Gun2"), 1);
}

TEST_F(StoreIntegrity, ItsOwnWalIsReadWithoutWritingAnything) {
    { auto store = PreferenceStore::open(file_); }
    leave_in_wal(file_, 321);
    ASSERT_TRUE(fs::exists(file_.string() + "-wal"));
    fs::remove(file_.string() + "-shm");  // as after a reboot: the index is rebuilt by readers
    // Taken after the -shm is removed, so a reader that left a new one behind would fail the
    // comparison.
    const auto before = snapshot();

    auto reader = PreferenceStore::open_read_only(file_);
    // The store was empty when it was closed, so 321 can have come from nowhere but the WAL.
    EXPECT_EQ(reader.get_int("coins"), 321);
    EXPECT_THAT(reader.foreign_wal(), IsEmpty());
    EXPECT_EQ(snapshot(), before);

    auto store = PreferenceStore::open(file_);
    EXPECT_EQ(store.get_int("coins"), 321);
}

TEST_F(StoreIntegrity, AStoreWhoseSetsCannotWorkFailsAtOpenAndInReading) {
    // In these cases prefs still exists by name but an INSERT fails: a view takes none without an
    // INSTEAD OF trigger, a trigger's missing table is an error when the insert is prepared, and
    // RAISE(ABORT) cancels the statement.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a view named prefs",
         "DROP TABLE prefs; CREATE TABLE real (key, kind, value); "
         "CREATE VIEW prefs AS SELECT * FROM real"},
        {"a trigger naming a missing table",
         "CREATE TABLE gone (a); CREATE TRIGGER t AFTER INSERT ON prefs "
         "BEGIN INSERT INTO gone VALUES (1); END; DROP TABLE gone"},
        {"a trigger that refuses every set",
         "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END"},
    };
    for (const auto& [name, sql] : cases) {
        fs::remove_all(dir());
        fs::create_directories(dir());
        { auto store = PreferenceStore::open(file_); }
        edit(file_, sql);
        const auto before = snapshot();
        EXPECT_THROW((void)PreferenceStore::open_read_only(file_), StorageError) << name;
        EXPECT_EQ(snapshot(), before) << name;
        // Handlers are tried in order, so UnreadableStore comes first to keep the StorageError
        // handler from accepting it. The data here is intact, and the error has to name the file.
        try {
            (void)PreferenceStore::open(file_);
            ADD_FAILURE() << name << ": opened";
        } catch (const UnreadableStore&) {
            ADD_FAILURE() << name << ": taken for damage, which would put it aside";
        } catch (const StorageError& error) {
            EXPECT_THAT(error.what(), HasSubstr("prefs.sqlite3")) << name;
        }
    }
}

// Keys stored out of order pass SQLite's quick check, and a set would then land beside the value it
// replaces: the store is damaged, and kept aside as such.
TEST_F(StoreIntegrity, KeysOutOfOrderAreDamage) {
    { auto store = PreferenceStore::open(file_); }
    // The rows are stored descending, as 'zz', 'coins', 'Gun2', since 'G' sorts before 'c' in byte
    // order. Rewriting the schema text then declares the same b-tree ascending without moving a
    // row. WITHOUT ROWID matters because the table itself is then ordered by key.
    edit(file_,
         "DROP TABLE prefs; CREATE TABLE prefs (key TEXT NOT NULL, kind TEXT NOT NULL, value, "
         "PRIMARY KEY (key DESC)) WITHOUT ROWID; INSERT INTO prefs VALUES ('Gun2', 'int', 1), "
         "('coins', 'int', 1100), ('zz', 'int', 3); PRAGMA writable_schema = ON; UPDATE "
         "sqlite_schema SET sql = 'CREATE TABLE prefs (key TEXT NOT NULL, kind TEXT NOT NULL, "
         "value, PRIMARY KEY (key)) WITHOUT ROWID' WHERE name = 'prefs'");
    EXPECT_THROW((void)PreferenceStore::open_read_only(file_), UnreadableStore);
    const std::string bytes = slurp(file_);
    auto recovered = PreferenceStore::open_keeping_unreadable(file_);
    ASSERT_TRUE(recovered.kept_aside);
    EXPECT_THAT(recovered.problem, HasSubstr("order"));
    EXPECT_EQ(slurp(*recovered.kept_aside), bytes);
}

// SQLite's own open switches a store to WAL mode and checkpoints its WAL as it closes: judged
// there, a damaged store was rewritten before it was kept aside, and its last set was gone.
TEST_F(StoreIntegrity, ADamagedStoreIsKeptAsideAsItWasGivenWithItsWal) {
    // 200 values of 100 bytes come to 20,000 bytes, enough to spread the table over several pages
    // and leave the first one out of the damage.
    const auto many_keys = [this] {
        auto store = PreferenceStore::open(file_);
        for (int i = 0; i < 200; ++i) {
            store.set_string("key" + std::to_string(i), std::string(100, 'v'));
        }
    };
    // Overwrites the final 4096 bytes, SQLite's default page size, and keeps the file's length, so
    // the file is not merely truncated.
    const auto damage_last_page = [this] {
        std::string bytes = slurp(file_);
        ASSERT_GT(bytes.size(), 8192U);
        bytes.replace(bytes.size() - 4096, 4096, std::string(4096, '\xff'));
        put(file_, bytes);
    };
    // Damage comes last in both cases, because the journal change and the child's set need a store
    // that still opens.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"in the old rollback-journal mode",
         [&] {
             many_keys();
             edit(file_, "PRAGMA journal_mode=DELETE");
             damage_last_page();
         }},
        {"with its last set only in its WAL",
         [&] {
             many_keys();
             leave_in_wal(file_, 5);  // "coins" sorts first: its page is not the last one
             ASSERT_TRUE(fs::exists(file_.string() + "-wal"));
             damage_last_page();
         }},
    };
    for (const auto& [name, make] : cases) {
        fs::remove_all(dir());
        fs::create_directories(dir());
        make();
        // The first case has no -shm; fs::remove then just returns false.
        fs::remove(file_.string() + "-shm");
        const auto given = snapshot();
        auto recovered = PreferenceStore::open_keeping_unreadable(file_);
        ASSERT_TRUE(recovered.kept_aside) << name;
        // Compared whole, not shown: the files are many pages long.
        EXPECT_TRUE(slurp(*recovered.kept_aside) == given.at("prefs.sqlite3"))
            << name << ": the kept database is not the one given";
        // Leaving WAL mode removed the WAL in the first case, so this applies to the second one.
        if (given.contains("prefs.sqlite3-wal")) {
            EXPECT_TRUE(slurp(recovered.kept_aside->string() + "-wal") ==
                        given.at("prefs.sqlite3-wal"))
                << name << ": the kept WAL is not the one given";
        }
        EXPECT_EQ(recovered.store.get_int("coins", -1), -1) << name << ": a fresh store";
    }
}

TEST_F(StoreIntegrity, AFailedSetIsKeptAsTheStoresWriteFailure) {
    auto store = PreferenceStore::open(file_);
    capture_errors(store);
    store.set_int("coins", 1);
    EXPECT_THAT(store.write_failure(), IsEmpty());
    // Added through a second connection while the store stays open, so the failure arises in a set
    // and not at open.
    edit(file_, "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'full'); END");
    store.set_int("coins", 2);
    store.set_int("coins", 3);
    // Sets do not throw: the values 2 and 3 each add one reported error, the failure stays
    // readable afterwards, and the aborted inserts leave the 1 in place.
    EXPECT_THAT(store.write_failure(), HasSubstr("cannot set 'coins'"));
    EXPECT_EQ(errors_.size(), 2U);
    EXPECT_EQ(store.get_int("coins"), 1);
}

TEST_F(StoreIntegrity, OneSessionPerDataDirectoryAndStateCanStillAsk) {
    EXPECT_FALSE(SessionLock::holder(dir()));
    EXPECT_THAT(listing(), IsEmpty()) << "asking creates nothing";
    {
        const SessionLock first = SessionLock::acquire(dir());
        // Both calls come from this one process, so the lock must exclude its own holder too, and
        // the refusal names this process's id.
        try {
            (void)SessionLock::acquire(dir());
            ADD_FAILURE() << "a second session took the lock";
        } catch (const DataDirBusy& busy) {
            EXPECT_THAT(busy.what(), HasSubstr("process " + std::to_string(::getpid())));
            EXPECT_THAT(busy.what(), HasSubstr(dir().string()));
        }
        const auto before = snapshot();
        EXPECT_EQ(SessionLock::holder(dir()), ::getpid());
        EXPECT_EQ(snapshot(), before);
        struct stat info {};
        ASSERT_EQ(::stat((dir() / "sortie.lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U);
    }
    // The end of the scope released the lock, so no holder is found and it can be taken again.
    EXPECT_FALSE(SessionLock::holder(dir()));
    const SessionLock again = SessionLock::acquire(dir());
}

TEST_F(StoreIntegrity, ADataDirectoryOthersCanWriteToIsNamed) {
    // Write permission is what counts: 0750 lets the group read and passes, 0770 does not. With
    // 0777 both group and others can write, and the wider statement is expected; the sticky bit in
    // 01777 does not change that.
    const std::vector<std::pair<mode_t, std::string>> cases = {{0700, ""},
                                                               {0750, ""},
                                                               {0770, "its group can write"},
                                                               {0777, "everyone can write"},
                                                               {01777, "everyone can write"}};
    for (const auto& [mode, expected] : cases) {
        ASSERT_EQ(::chmod(dir().c_str(), mode), 0);
        if (expected.empty()) {
            EXPECT_THAT(data_dir_exposure(dir()), IsEmpty()) << std::oct << mode;
        } else {
            EXPECT_THAT(data_dir_exposure(dir()), HasSubstr(expected)) << std::oct << mode;
        }
    }
    ::chmod(dir().c_str(), 0700);
}

}  // namespace
}  // namespace sortie::storage
