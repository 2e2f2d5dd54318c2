/*
 * Exercises PreferenceStore, a typed key-value store on SQLite, in memory, on disk, read-only,
 * moved from, damaged and shared between processes. The tests rest on one split: a failed open
 * throws StorageError, while a failed get or set on a store already obtained goes to its error
 * reporter, and the caller gets the fallback or the value is dropped. After capture_errors the
 * reports are read from errors_. Tests on disk use file_ and reopen it, or look at the WAL beside
 * it, to see what was really kept.
 */
#include "platform/storage/preference_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "file_size_limit.hpp"
#include "platform/storage/storage_error.hpp"
#include "store_fixture.hpp"

namespace sortie::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class StoragePreferences : public test::StoreTest {};

TEST_F(StoragePreferences, InMemoryRoundTripsEachType) {
    auto store = PreferenceStore::in_memory();
    capture_errors(store);
    store.set_int("video.width", 1920);
    store.set_float("audio.volume", 0.75f);
    store.set_string("pilot.name", "Maverick");
    EXPECT_EQ(store.get_int("video.width"), 1920);
    EXPECT_EQ(store.get_float("audio.volume"), 0.75f);
    EXPECT_EQ(store.get_string("pilot.name"), "Maverick");
    // The reads could return the right values and still report something, so silence is checked
    // separately.
    EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(StoragePreferences, MissingKeyReadsItsFallback) {
    auto store = PreferenceStore::in_memory();
    capture_errors(store);
    // Without an explicit fallback a missing key reads as the zero or empty value of its type.
    EXPECT_EQ(store.get_int("missing"), 0);
    EXPECT_EQ(store.get_float("missing"), 0.0f);
    EXPECT_EQ(store.get_string("missing"), "");
    EXPECT_EQ(store.get_int("missing", 42), 42);
    EXPECT_EQ(store.get_float("missing", 1.5f), 1.5f);
    EXPECT_EQ(store.get_string("missing", "fallback"), "fallback");
    EXPECT_FALSE(store.has_key("missing"));
    EXPECT_THAT(errors_, IsEmpty());  // a missing key is not an error
}

// The placeholder the engine starts with: empty and silent until its first set, then a full
// store that keeps its reporter; moved from, it is closed like any other.
TEST_F(StoragePreferences, AStoreOpenedAtItsFirstSetReadsEmptyThenKeepsValues) {
    auto store = PreferenceStore::in_memory_on_first_set();
    capture_errors(store);
    EXPECT_EQ(store.get_int("coins", 7), 7);
    EXPECT_FALSE(store.has_key("coins"));
    EXPECT_THAT(store.entries(), IsEmpty());

    store.set_int("coins", 40);
    store.set_string("name", "Ace");
    EXPECT_EQ(store.get_int("coins"), 40);
    EXPECT_EQ(store.get_float("coins", 1.5f), 1.5f);  // another type: reported, as always
    EXPECT_EQ(store.entries().size(), 2u);
    // The single report comes from reading the int "coins" as a float; the reads before the first
    // set added none.
    EXPECT_EQ(errors_.size(), 1u);

    auto unopened = PreferenceStore::in_memory_on_first_set();
    PreferenceStore taken = std::move(unopened);
    std::vector<std::string> errors;
    // The reporter goes onto the moved-from object after the move, so what it collects comes from
    // that object alone.
    unopened.set_error_reporter([&](const std::string& m) { errors.push_back(m); });
    // A moved-from store does not open itself at this set, as an unused placeholder would; it
    // reports and drops the value.
    unopened.set_int("k", 1);
    EXPECT_EQ(errors.size(), 1u);
    taken.set_int("k", 2);
    // The ability to open at the first set has moved along to the new object.
    EXPECT_EQ(taken.get_int("k"), 2);
}

TEST_F(StoragePreferences, ValuesSurviveClosingAndReopening) {
    {
        // The inner scope destroys the store, so the values below come from the file and not from
        // a live connection.
        auto store = PreferenceStore::open(file_);
        store.set_int("video.width", 2560);
        store.set_float("audio.volume", 0.3f);
        store.set_string("pilot.name", "Goose");
    }
    EXPECT_TRUE(fs::is_regular_file(file_));
    auto store = PreferenceStore::open(file_);
    EXPECT_EQ(store.get_int("video.width"), 2560);
    // 0.3f has no exact binary form, but SQLite keeps reals as doubles, which hold any float
    // exactly, so comparing for equality is right.
    EXPECT_EQ(store.get_float("audio.volume"), 0.3f);
    EXPECT_EQ(store.get_string("pilot.name"), "Goose");
}

TEST_F(StoragePreferences, StaysInWalForGoodAndLeavesOnlyTheFileWhenClosed) {
    {
        auto store = PreferenceStore::open(file_);
        store.set_int("k", 1);
        EXPECT_TRUE(fs::exists(dir() / "prefs.sqlite3-wal"));
    }
    // SQLite copies the WAL into the main file and deletes it when the last connection closes, so
    // a companion left here would mean the store did not close properly.
    EXPECT_EQ(listing(), std::vector<std::string>{"prefs.sqlite3"});
    // Bytes 18 and 19 of the header are the file format versions: 2 means WAL.
    const std::string header = slurp(file_).substr(0, 20);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST_F(StoragePreferences, ASetThatReturnedSurvivesAProcessThatDiesAtOnce) {
    leave_in_wal(file_, [](PreferenceStore& store) {
        store.set_int("saved", 7);
        store.set_string("name", "Iceman");
    });

    {
        // The read-only open comes first, before a writable one could recover the values for it,
        // and its block closes it again before the writable open.
        auto reader = PreferenceStore::open_read_only(file_);
        EXPECT_EQ(reader.get_int("saved"), 7);
    }
    auto store = PreferenceStore::open(file_);
    EXPECT_EQ(store.get_int("saved"), 7);
    EXPECT_EQ(store.get_string("name"), "Iceman");
}

TEST_F(StoragePreferences, KeyWithQuotesAndSqlIsPlainText) {
    // Spliced into a statement, the quote in this key would end the literal and the rest would run
    // as SQL. Passed as data, it has to come back unchanged.
    const std::string evil_key = "x'); DROP TABLE prefs; --";
    const std::string evil_value = "'; DELETE FROM prefs; SELECT '\"";
    {
        auto store = PreferenceStore::open(file_);
        capture_errors(store);
        // An ordinary row as a witness: it would be lost if either text were run as SQL.
        store.set_int("before", 1);
        store.set_string(evil_key, evil_value);
        store.set_int("robert\"); DROP TABLE prefs;--", 5);
        EXPECT_EQ(store.get_string(evil_key), evil_value);
        EXPECT_TRUE(store.has_key(evil_key));
        EXPECT_EQ(store.get_int("before"), 1);
        EXPECT_THAT(errors_, IsEmpty());
    }
    auto store = PreferenceStore::open(file_);
    EXPECT_EQ(store.get_string(evil_key), evil_value);
    EXPECT_EQ(store.get_int("before"), 1);
    EXPECT_EQ(store.get_int("robert\"); DROP TABLE prefs;--"), 5);
    // Three keys were set, so a row removed or added by the hostile texts would change this count.
    EXPECT_EQ(store.entries().size(), 3u);
}

TEST_F(StoragePreferences, ASetReplacesValueAndType) {
    auto store = PreferenceStore::in_memory();
    capture_errors(store);
    store.set_int("mode", 3);
    store.set_string("mode", "arcade");
    EXPECT_EQ(store.get_string("mode"), "arcade");
    EXPECT_EQ(store.get_int("mode", -1), -1);  // holds another type now: fallback
    EXPECT_EQ(store.get_float("mode", 2.0f), 2.0f);

    store.set_float("mode", 0.5f);
    EXPECT_EQ(store.get_float("mode"), 0.5f);
    EXPECT_EQ(store.get_string("mode", "fb"), "fb");
    // No fallback is given, so the misread yields 0, not a conversion of 0.5.
    EXPECT_EQ(store.get_int("mode"), 0);

    store.set_int("mode", 9);
    EXPECT_EQ(store.get_int("mode"), 9);
    // One entry is left after four sets of the same key: a set replaces the row, whatever type it
    // held.
    EXPECT_EQ(store.entries(), (std::vector<PreferenceEntry>{{"mode", std::int32_t{9}}}));
    // Each read of another type says what the key holds.
    ASSERT_EQ(errors_.size(), 4U);
    // Reports follow the order of the misreads: int and float of the text, then text and int of
    // the float. Index 0 is therefore the text "arcade" and index 3 the float 0.5.
    EXPECT_THAT(errors_[0], HasSubstr("'mode' holds the text 'arcade' where an int is read"));
    EXPECT_THAT(errors_[3], HasSubstr("'mode' holds the float 0.5 where an int is read"));
}

// Reads are kept between sets; what a read kept must never hide a later set, of any type, nor
// outlive the store it came from.
TEST_F(StoragePreferences, WhatAReadKeptGivesWayToTheNextSet) {
    {
        auto store = PreferenceStore::open(file_);
        capture_errors(store);
        // This read finds nothing. If that absence were remembered past the next set, the fallback
        // 7 would come back instead of 40.
        EXPECT_EQ(store.get_int("coins", 7), 7);
        store.set_int("coins", 40);
        EXPECT_EQ(store.get_int("coins", 7), 40);
        store.set_int("coins", 41);
        EXPECT_EQ(store.get_int("coins"), 41);
        // The remembered value was an int; the set must replace it even though the type changes.
        store.set_string("coins", "many");
        EXPECT_EQ(store.get_int("coins", -1), -1);
        EXPECT_EQ(store.get_int("coins", -1), -1);
        EXPECT_EQ(errors_.size(), 2U);  // each misread is named, the second too
        store.set_int("coins", 42);
    }
    const auto reopened = PreferenceStore::open(file_);
    EXPECT_EQ(reopened.get_int("coins"), 42);
}

// A set of what a read just found writes nothing; any other value, a float's sign included, is
// written.
TEST_F(StoragePreferences, ASetOfTheValueJustReadWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> set;
        bool writes;
    };
    const std::vector<Case> cases = {
        {"the same int", [](PreferenceStore& s) { s.set_int("i", 5); }, false},
        {"another int", [](PreferenceStore& s) { s.set_int("i", 6); }, true},
        {"an int where a float was", [](PreferenceStore& s) { s.set_int("f", 0); }, true},
        {"the same float", [](PreferenceStore& s) { s.set_float("f", 0.0f); }, false},
        {"minus zero", [](PreferenceStore& s) { s.set_float("f", -0.0f); }, true},
        {"the same text", [](PreferenceStore& s) { s.set_string("t", "ace"); }, false},
        {"a key never read", [](PreferenceStore& s) { s.set_int("unread", 1); }, true},
    };
    // The size of the WAL serves as the detector: a committed write appends frames to it, so an
    // unchanged size means nothing was written.
    const fs::path wal = dir() / "prefs.sqlite3-wal";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an empty directory and a new WAL. The store of the previous case was
        // destroyed at the end of its iteration, so no connection still holds the old files.
        fs::remove_all(dir());
        fs::create_directories(dir());
        auto store = PreferenceStore::open(file_);
        capture_errors(store);
        store.set_int("i", 5);
        store.set_float("f", 0.0f);
        store.set_string("t", "ace");
        // Written but not read back below. Setting it to the same 1 is expected to write, because
        // only a value that a read found is compared.
        store.set_int("unread", 1);
        (void)store.get_int("i");
        (void)store.get_float("f");
        (void)store.get_string("t");
        // Measured after the set-up writes and the reads, so the difference belongs to the case's
        // own set.
        const auto before = fs::file_size(wal);
        c.set(store);
        EXPECT_EQ(fs::file_size(wal) != before, c.writes);
        if (std::string_view(c.what) == "minus zero") {
            // The fallback is positive, so a read that failed would not pass for minus zero.
            EXPECT_TRUE(std::signbit(store.get_float("f", 1.0f)));
        }
    }
    // errors_ collects over all the cases, so one check at the end covers them.
    EXPECT_THAT(errors_, IsEmpty());
}

// The sets of a batch reach the disk together when the last open batch ends: a process that dies
// inside it has kept none of them, and one that got past its end has kept all.
TEST_F(StoragePreferences, ABatchKeepsAllItsSetsOrNone) {
    leave_in_wal(file_, [](PreferenceStore& store) {
        store.set_int("coins", 10);
        {
            const auto batch = store.batch();
            store.set_int("coins", 40);
            {
                // Batches nest. The end of the inner one does not commit by itself; its set waits
                // for the outer batch to end.
                const auto inner = store.batch();
                store.set_int("gun", 1);
            }
            EXPECT_EQ(store.get_int("gun"), 1);  // reads see what the batch set
        }
        // The second batch is still open when the process dies, so its sets have not been
        // committed.
        const auto batch = store.batch();
        store.set_int("coins", 0);
        store.set_int("level", 9);
        ::_exit(0);  // dies inside the second batch
    });
    auto store = PreferenceStore::open(file_);
    capture_errors(store);
    // 40 comes from the first batch, which had ended. The 0 and "level" of the second are both
    // gone, so no half of it was kept.
    EXPECT_EQ(store.get_int("coins"), 40);
    EXPECT_EQ(store.get_int("gun"), 1);
    EXPECT_FALSE(store.has_key("level"));
    EXPECT_THAT(errors_, IsEmpty());
}

// A set that fails inside a batch takes the batch's earlier sets with it, and the error names
// them all; later sets go on as usual.
TEST_F(StoragePreferences, AFailedSetInABatchIsReportedWithEveryKeyItHeld) {
    auto store = PreferenceStore::open(file_);
    capture_errors(store);
    store.set_int("coins", 10);
    // The trigger makes SQLite refuse the key 'gun' alone, which gives a set that fails while
    // those around it work.
    edit(file_,
         "CREATE TRIGGER t BEFORE INSERT ON prefs WHEN NEW.key = 'gun' BEGIN "
         "SELECT RAISE(ABORT, 'refused'); END");
    {
        const auto batch = store.batch();
        store.set_int("coins", 40);
        // Reads inside the batch see its uncommitted value; the same read after the failure gives
        // 10 again.
        EXPECT_EQ(store.get_int("coins"), 40);
        store.set_int("gun", 1);
        EXPECT_EQ(store.get_int("coins"), 10);  // nothing the batch set is kept
        // Set after the failure but still within the batch's scope; the reopened store below shows
        // that it was kept.
        store.set_int("level", 2);
    }
    // One report covers the whole batch, so a lost "coins" is named in it although its own set had
    // succeeded.
    ASSERT_EQ(errors_.size(), 1U);
    EXPECT_THAT(errors_[0], HasSubstr("cannot set 'coins', 'gun': "));
    // The failure can still be asked for afterwards; the later successful set of "level" did not
    // clear it.
    EXPECT_THAT(store.write_failure(), HasSubstr("'coins', 'gun'"));
    auto reopened = PreferenceStore::open(file_);
    EXPECT_EQ(reopened.get_int("coins"), 10);
    EXPECT_EQ(reopened.get_int("level"), 2);
}

TEST_F(StoragePreferences, HasKey) {
    auto store = PreferenceStore::in_memory();
    EXPECT_FALSE(store.has_key("k"));
    store.set_float("k", 1.0f);
    EXPECT_TRUE(store.has_key("k"));
    // Keys are compared with regard to case.
    EXPECT_FALSE(store.has_key("K"));
}

TEST_F(StoragePreferences, EntriesAreInKeyOrder) {
    auto store = PreferenceStore::in_memory();
    store.set_string("video.mode", "full");
    store.set_int("audio.music", 4);
    store.set_float("Zoom", 1.25f);
    store.set_int("audio.effects", 8);
    // The order is by byte value, not alphabetical as a reader would sort: 'Z' (0x5A) comes before
    // 'a' (0x61), so "Zoom" is first.
    const std::vector<PreferenceEntry> expected = {
        {"Zoom", 1.25f},
        {"audio.effects", std::int32_t{8}},
        {"audio.music", std::int32_t{4}},
        {"video.mode", std::string("full")},
    };
    EXPECT_EQ(store.entries(), expected);
    EXPECT_THAT(PreferenceStore::in_memory().entries(), IsEmpty());
}

TEST_F(StoragePreferences, EmptyKeyAndEmptyStringAreValues) {
    auto store = PreferenceStore::in_memory();
    store.set_string("", "");
    EXPECT_TRUE(store.has_key(""));
    // A stored empty string is a value, so the fallback is not used.
    EXPECT_EQ(store.get_string("", "fallback"), "");
    // A default string_view has a null data pointer. SQLite binds a null text pointer as NULL, so
    // this has to be stored as empty text to read back as such.
    store.set_string("text", std::string_view());
    EXPECT_EQ(store.get_string("text", "fallback"), "");
}

TEST_F(StoragePreferences, ExtremeNumbersRoundTrip) {
    auto store = PreferenceStore::in_memory();
    store.set_int("min", std::numeric_limits<std::int32_t>::min());
    store.set_int("max", std::numeric_limits<std::int32_t>::max());
    // The smallest positive float is far inside the range of a double, so it is not rounded to
    // zero on the way through SQLite.
    store.set_float("tiny", std::numeric_limits<float>::denorm_min());
    store.set_float("inf", -std::numeric_limits<float>::infinity());
    // SQLite turns a NaN bound as a real into NULL, so a NaN needs its own handling to come back.
    store.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    store.set_float("third", 1.0f / 3.0f);
    EXPECT_EQ(store.get_int("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.get_int("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.get_float("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store.get_float("inf"), -std::numeric_limits<float>::infinity());
    // The fallback is an ordinary number, so a NaN that was lost would show here.
    EXPECT_TRUE(std::isnan(store.get_float("nan", 1.0f)));
    EXPECT_EQ(store.get_float("third"), 1.0f / 3.0f);
}

TEST_F(StoragePreferences, OpenReadOnlyOnMissingFileThrowsAndCreatesNothing) {
    try {
        (void)PreferenceStore::open_read_only(file_);
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file_.string()));
        EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
    }
    // SQLite creates a missing file when it opens one for writing, so the directory has to be
    // checked and not just the throw.
    EXPECT_THAT(listing(), IsEmpty());
}

TEST_F(StoragePreferences, ReadOnlyReadsButNeverWrites) {
    {
        auto store = PreferenceStore::open(file_);
        store.set_int("width", 800);
    }
    // Both snapshots are taken once the writer has closed and its companions are gone.
    const std::string bytes_before = slurp(file_);
    const auto listing_before = listing();

    auto reader = PreferenceStore::open_read_only(file_);
    capture_errors(reader);
    EXPECT_TRUE(reader.read_only());
    EXPECT_EQ(reader.get_int("width"), 800);
    EXPECT_EQ(reader.entries().size(), 1u);
    reader.set_int("width", 1024);
    EXPECT_EQ(reader.get_int("width"), 800);
    // The refused set gives the only report; the reads around it give none.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_THAT(errors_[0], HasSubstr("read-only"));
    EXPECT_THAT(errors_[0], HasSubstr("'width'"));

    EXPECT_EQ(listing(), listing_before);  // no -wal/-shm created
    EXPECT_EQ(slurp(file_), bytes_before);
}

// A first run killed before its table was created leaves such a file; it holds no values yet.
TEST_F(StoragePreferences, ReadOnlyOnAStoreWithoutItsTableReadsAsEmpty) {
    // The first round reads a file of zero length; the edit at the end of the loop body prepares
    // the second round.
    put(file_, "");
    for (int round = 0; round < 2; ++round) {
        auto reader = PreferenceStore::open_read_only(file_);
        capture_errors(reader);
        EXPECT_EQ(reader.get_int("coins", 5), 5);
        EXPECT_FALSE(reader.has_key("coins"));
        EXPECT_THAT(reader.entries(), IsEmpty());
        EXPECT_THAT(errors_, IsEmpty());
        // Stops before the edit runs again, where creating the table "other" a second time would
        // fail.
        if (round == 1) {
            break;
        }
        // Next: a database that is in WAL mode but has no table yet.
        edit(file_, "PRAGMA journal_mode=WAL; CREATE TABLE other (a)");
    }
    // The WAL-mode database was read as well, yet no companion file is left beside it.
    EXPECT_EQ(listing(), std::vector<std::string>{"prefs.sqlite3"});
}

TEST_F(StoragePreferences, DamagedStoresAreUnreadableAndCanBeKeptAsideForAFreshOne) {
    std::string real;
    {
        auto store = PreferenceStore::open(file_);
        // 200 values of 100 bytes make about 20000 bytes of data, so the file spans several pages
        // and cutting it in half loses whole ones.
        for (int i = 0; i < 200; ++i) {
            store.set_string("key" + std::to_string(i), std::string(100, 'v'));
        }
    }
    // Read after the store has closed, so the WAL has been folded in and this is the complete
    // database.
    real = slurp(file_);
    ASSERT_GT(real.size(), 8192U);
    // Three kinds of damage: no SQLite header at all, a genuine header with pages missing behind
    // it, and the 100-byte header with nothing after it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", std::string(4096, 'g')},
        {"cut short", real.substr(0, real.size() / 2)},
        {"header only", real.substr(0, 100)},
    };
    for (const auto& [label, bytes] : cases) {
        fs::remove_all(dir());
        fs::create_directory(dir());
        put(file_, bytes);
        put(file_.string() + "-wal", "stale");
        EXPECT_THROW((void)PreferenceStore::open(file_), UnreadableStore) << label;
        EXPECT_THROW((void)PreferenceStore::open_read_only(file_), UnreadableStore) << label;
        // Neither failed open may alter the file, since its bytes are what gets kept aside next.
        EXPECT_EQ(slurp(file_), bytes) << label;

        auto recovered = PreferenceStore::open_keeping_unreadable(file_);
        ASSERT_TRUE(recovered.kept_aside) << label;
        EXPECT_FALSE(recovered.problem.empty()) << label;
        EXPECT_THAT(recovered.kept_aside->filename().string(),
                    ::testing::StartsWith("prefs.sqlite3.unreadable-"));
        EXPECT_EQ(slurp(*recovered.kept_aside), bytes) << label;
        // Judged before SQLite opened it, so its companion went along as it was.
        EXPECT_EQ(slurp(recovered.kept_aside->string() + "-wal"), "stale") << label;
        // The file at the old path is now a new, writable store; the damaged one lives on only
        // under its new name.
        recovered.store.set_int("coins", 3);
        EXPECT_EQ(recovered.store.get_int("coins"), 3) << label;
    }
    // Opens what the last round left behind: a readable store is not moved, and its value 3 is
    // still there.
    auto healthy = PreferenceStore::open_keeping_unreadable(file_);
    EXPECT_FALSE(healthy.kept_aside);
    EXPECT_EQ(healthy.store.get_int("coins"), 3);
}

TEST_F(StoragePreferences, FilesAreOwnerOnlyWhateverTheUmask) {
    // With a umask of 0 nothing narrows the modes that are asked for, so 0600 has to be chosen by
    // the store.
    const mode_t previous = ::umask(0);
    auto store = PreferenceStore::open(file_);
    store.set_int("k", 1);
    ::umask(previous);
    // The store is still open here, which matters because closing it would remove the -wal and
    // -shm files being checked.
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat((file_.string() + suffix).c_str(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600U) << suffix;
    }
}

// Start-ups that meet on the same file, new or not, wait for one another instead of failing
// with "database is locked".
TEST_F(StoragePreferences, ConcurrentOpensAndSetsAllSucceed) {
    constexpr int kRounds = 5;
    constexpr int kProcesses = 8;
    for (int round = 0; round < kRounds; ++round) {
        // Rounds 0, 2 and 4 start without a file, so the processes race to create it; rounds 1 and
        // 3 meet on the one left by the round before.
        if (round % 2 == 0) {
            fs::remove_all(dir());
            fs::create_directory(dir());
        }
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child cannot report through the test framework of the parent, so reports and
                // exceptions are counted and passed on as its exit status.
                int failures = 0;
                try {
                    auto store = PreferenceStore::open(file_);
                    store.set_error_reporter([&failures](const std::string&) { ++failures; });
                    store.set_int("process" + std::to_string(i), i);
                } catch (const std::exception&) {
                    ++failures;
                }
                ::_exit(failures == 0 ? 0 : 1);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        auto reader = PreferenceStore::open_read_only(file_);
        // The keys are process0 to process7 in each round, so a round on an existing file still
        // ends with eight entries and not sixteen.
        EXPECT_EQ(reader.entries().size(), static_cast<std::size_t>(kProcesses));
    }
}

TEST_F(StoragePreferences, OpenOnGarbageThrowsAndLeavesItsBytes) {
    const std::string garbage(4096, 'g');
    put(file_, garbage);
    try {
        (void)PreferenceStore::open(file_);
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file_.string()));
        // This is SQLite's own wording, so the reason from the library must get through into the
        // message.
        EXPECT_THAT(e.what(), HasSubstr("not a database"));
    }
    EXPECT_EQ(slurp(file_), garbage);
}

TEST_F(StoragePreferences, OpenOnAShortForeignFileThrowsInsteadOfOverwritingIt) {
    put(file_, "x");  // SQLite alone would take this for an empty database
    EXPECT_THROW((void)PreferenceStore::open(file_), StorageError);
    EXPECT_THROW((void)PreferenceStore::open_read_only(file_), StorageError);
    EXPECT_EQ(slurp(file_), "x");
    // The refusal comes without leaving a companion file behind.
    EXPECT_EQ(listing(), std::vector<std::string>{"prefs.sqlite3"});
}

TEST_F(StoragePreferences, OpenOnAnEmptyFileMakesItAStore) {
    // Unlike the one-byte file above, an empty file holds nothing that could be overwritten, so it
    // is accepted.
    put(file_, "");
    auto store = PreferenceStore::open(file_);
    store.set_int("k", 1);
    EXPECT_EQ(store.get_int("k"), 1);
}

TEST_F(StoragePreferences, OpenOnADirectoryOrBelowAMissingOneThrows) {
    fs::create_directory(file_);
    EXPECT_THROW((void)PreferenceStore::open(file_), StorageError);
    // open creates the file but not its parent directory.
    EXPECT_THROW((void)PreferenceStore::open(dir() / "missing" / "prefs.sqlite3"), StorageError);
    // SQLite would take an empty name as a request for a temporary database, and the values would
    // vanish on closing.
    EXPECT_THROW((void)PreferenceStore::open(fs::path()), StorageError);
}

TEST_F(StoragePreferences, OddRelativeNamesAreFilesNotSpecialNames) {
    const fs::path previous = fs::current_path();
    // The names have to be relative to be special to SQLite, so the working directory moves for
    // the test and is put back below.
    fs::current_path(dir());
    {
        auto store = PreferenceStore::open(":memory:");
        store.set_int("k", 1);
    }
    {
        auto store = PreferenceStore::open(":memory:");
        // The value survives into a second store, which an in-memory database could not do.
        EXPECT_EQ(store.get_int("k"), 1);
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_regular_file(dir() / ":memory:"));
}

// A real SQLite failure (the file-size limit stops the WAL from growing): the set is reported
// and dropped, nothing throws, and the store works again once the limit is lifted.
TEST_F(StoragePreferences, SqliteErrorsGoToTheReporterNotToTheCaller) {
    auto store = PreferenceStore::open(file_);
    capture_errors(store);
    store.set_string("name", "old");

    {
        const sortie::testing::FileSizeLimit limit(64 * 1024);

        // The text of 512 KiB is eight times the limit, so the WAL cannot take it whatever the
        // overhead.
        EXPECT_NO_THROW(store.set_string("name", std::string(512 * 1024, 'x')));
    }

    ASSERT_FALSE(errors_.empty());
    EXPECT_THAT(errors_[0], HasSubstr("cannot set 'name'"));
    EXPECT_THAT(errors_[0], HasSubstr(file_.string()));
    // The failed set left the stored value as it was, and a later read does not return the value
    // that was dropped.
    EXPECT_EQ(store.get_string("name"), "old");
    store.set_string("name", "new");
    EXPECT_EQ(store.get_string("name"), "new");
}

TEST_F(StoragePreferences, DefaultReporterWritesToStderr) {
    // The lambda runs at once. Its temporary store closes at the end of the statement, so the file
    // exists and is complete before the read-only open.
    auto reader = [&] {
        PreferenceStore::open(file_).set_int("k", 1);
        return PreferenceStore::open_read_only(file_);
    }();
    ::testing::internal::CaptureStderr();
    reader.set_int("k", 2);
    reader.set_error_reporter(nullptr);  // empty: back to the default
    reader.set_int("k", 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Both refused sets end up in the same captured text, and this matches if at least one of them
    // was written.
    EXPECT_THAT(err, HasSubstr("read-only"));
}

TEST_F(StoragePreferences, AThrowingReporterIsContained) {
    auto reader = [&] {
        PreferenceStore::open(file_).set_int("k", 1);
        return PreferenceStore::open_read_only(file_);
    }();
    reader.set_error_reporter([](const std::string&) { throw std::runtime_error("boom"); });
    // The refused set calls the reporter, and its exception must stop inside the store, because
    // callers rely on a set not throwing.
    EXPECT_NO_THROW(reader.set_int("k", 2));
}

TEST_F(StoragePreferences, MoveKeepsTheConnectionAndEmptiesTheSource) {
    auto first = PreferenceStore::open(file_);
    first.set_int("k", 5);
    PreferenceStore second = std::move(first);
    EXPECT_EQ(second.get_int("k"), 5);

    std::vector<std::string> errors;
    first.set_error_reporter([&](const std::string& m) { errors.push_back(m); });
    EXPECT_EQ(first.get_int("k", -1), -1);  // moved-from: reports, never crashes
    first.set_int("k", 6);
    EXPECT_FALSE(first.has_key("k"));
    EXPECT_THAT(first.entries(), IsEmpty());
    // One report for each of the four uses above: get, set, has_key and entries.
    EXPECT_EQ(errors.size(), 4u);

    auto third = PreferenceStore::in_memory();
    third.set_int("other", 1);
    // The target already holds a database of its own. The assignment drops it, so "other" is gone
    // and the file's "k" is read instead.
    third = std::move(second);
    EXPECT_EQ(third.get_int("k"), 5);
    EXPECT_FALSE(third.has_key("other"));
}

}  // namespace
}  // namespace sortie::storage
