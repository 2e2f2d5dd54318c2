/*
 * Checks the file helpers against a real directory: whole-file reads, atomic replacement,
 * deletion, the sweep of leftover temporaries, moving a file aside and creating private files.
 * Most tests lay out files with put, call a helper, then compare bytes through slurp and names
 * through listing, so a leftover temporary fails a test just as wrong content does. Two tests fork
 * a child that writes or sweeps without end and kill it from the parent, because a torn file or a
 * stolen temporary shows only when processes run side by side.
 */
#include "platform/storage/files.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "file_size_limit.hpp"
#include "platform/storage/storage_error.hpp"
#include "storage_temp_dir.hpp"

namespace sortie::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class StorageFiles : public test::TempDirTest {};

// Returns the permission bits together with setuid, setgid and sticky. A failed stat is recorded
// as a test failure and yields 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(StorageFiles, ReadOfMissingFileIsNullopt) {
    // A missing file is an ordinary answer, not an error; the tests below show that other failures
    // throw.
    EXPECT_EQ(read_file(dir() / "missing.json"), std::nullopt);
}

TEST_F(StorageFiles, ReadReturnsAllBytesIncludingNulAndEmpty) {
    // The length 6 is passed because the constructor would otherwise stop at the NUL after 'a'.
    // The CR, LF and 0xff bytes would expose a text-mode or character-set conversion.
    const std::string bytes("a\0b\r\n\xff", 6);
    put(dir() / "bin", bytes);
    EXPECT_EQ(read_file(dir() / "bin"), bytes);

    put(dir() / "empty", "");
    // An empty file gives an empty string, which callers can tell apart from the nullopt of a
    // missing one.
    EXPECT_EQ(read_file(dir() / "empty"), std::string());
}

TEST_F(StorageFiles, ReadOfDirectoryThrowsNamingPathAndReason) {
    try {
        (void)read_file(dir());
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(dir().string()));
        EXPECT_THAT(e.what(), HasSubstr("Is a directory"));
    }
}

TEST_F(StorageFiles, ReadBelowARegularFileThrows) {
    put(dir() / "blocker", "x");
    // The parent is a regular file, so this is not treated as "missing" even though nothing exists
    // at the path.
    EXPECT_THROW((void)read_file(dir() / "blocker" / "save.json"), StorageError);
}

TEST_F(StorageFiles, WriteCreatesFileWithMode0600AndNoTemporaryLeft) {
    const fs::path target = dir() / "save.json";
    write_file_atomic(target, "{}");
    EXPECT_EQ(slurp(target), "{}");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(listing(), std::vector<std::string>{"save.json"});
}

TEST_F(StorageFiles, AtomicWriteReplacesContent) {
    const fs::path target = dir() / "save.json";
    // The old content is longer on purpose: overwriting in place without truncating would leave
    // its tail behind "new".
    put(target, "old content that is longer than the new one");
    write_file_atomic(target, "new");
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(listing(), std::vector<std::string>{"save.json"});
}

TEST_F(StorageFiles, WriteOfLargeAndEmptyContent) {
    const fs::path target = dir() / "big.bin";
    // The 17 extra bytes keep the size off a block boundary, so the last chunk is a partial one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The odd factor 31 makes the bytes run through all 256 values before repeating (7, 38,
        // 69, ...), so NUL and high bytes are covered.
        big[i] = static_cast<char>(i * 31 + 7);
    }
    write_file_atomic(target, big);
    EXPECT_EQ(read_file(target), big);

    write_file_atomic(target, "");
    EXPECT_EQ(read_file(target), std::string());
}

TEST_F(StorageFiles, WriteOverADirectoryThrowsAndLeavesItAndNoTemporary) {
    const fs::path target = dir() / "save.json";
    fs::create_directory(target);
    put(target / "inside", "keep me");
    // Snapshot taken after the set-up, so the later comparison notices both a lost entry and an
    // added temporary.
    const auto before = listing();

    try {
        write_file_atomic(target, "new bytes");
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(target.string()));
        EXPECT_THAT(e.what(), HasSubstr("Is a directory"));
    }
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(slurp(target / "inside"), "keep me");
    EXPECT_EQ(listing(), before);  // no temporary left behind
}

TEST_F(StorageFiles, WriteBelowARegularFileThrowsAndLeavesItsBytes) {
    const fs::path blocker = dir() / "blocker";
    put(blocker, "previous bytes");

    try {
        write_file_atomic(blocker / "save.json", "new bytes");
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        // The message has to name the path the caller passed. The name of a temporary, which
        // starts with a dot as in ".save.json.tmp-", would not match this text.
        EXPECT_THAT(e.what(), HasSubstr((blocker / "save.json").string()));
        EXPECT_THAT(e.what(), HasSubstr("Not a directory"));
    }
    EXPECT_EQ(slurp(blocker), "previous bytes");
    EXPECT_EQ(listing(), std::vector<std::string>{"blocker"});
}

TEST_F(StorageFiles, WriteIntoMissingDirectoryThrows) {
    // The writer does not create missing parents; the empty listing confirms that "no" was not
    // made either.
    EXPECT_THROW(write_file_atomic(dir() / "no" / "such" / "save.json", "x"), StorageError);
    EXPECT_TRUE(listing().empty());
}

// A failure in the middle of writing the bytes (the file-size limit binds root too): the old
// file keeps its bytes and the half-written temporary is removed.
TEST_F(StorageFiles, WriteFailingMidwayKeepsOldFileAndRemovesTemporary) {
    const fs::path target = dir() / "save.json";
    const std::string old_bytes(100, 'o');
    put(target, old_bytes);

    // The outcome is carried out of the block so that it is judged after the limit object is gone;
    // the limit would otherwise also cover files that the checks or the test output write.
    bool threw = false;
    std::string message;
    {
        const sortie::testing::FileSizeLimit limit(4096);
        try {
            // 65536 bytes against a limit of 4096: the write can start but cannot finish.
            write_file_atomic(target, std::string(64 * 1024, 'n'));
        } catch (const StorageError& e) {
            threw = true;
            message = e.what();
        }
    }

    EXPECT_TRUE(threw);
    EXPECT_THAT(message, HasSubstr(target.string()));
    EXPECT_THAT(message, HasSubstr("File too large"));
    EXPECT_EQ(slurp(target), old_bytes);
    EXPECT_EQ(listing(), std::vector<std::string>{"save.json"});
}

// Kill a writer at arbitrary moments: the target always holds one complete version.
TEST_F(StorageFiles, KilledWriterLeavesEitherOldOrNewContent) {
    const fs::path target = dir() / "save.json";
    // The two versions differ in both letter and length, so a mixture or a truncated copy equals
    // neither.
    const std::string first(20000, 'A');
    const std::string second(30000, 'B');
    write_file_atomic(target, first);

    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves this branch only through _exit or the kill. It must not return into the
        // test runner, where it would run the fixture's clean-up on the directory the parent still
        // uses.
        if (child == 0) {
            for (int i = 0;; ++i) {
                try {
                    write_file_atomic(target, i % 2 == 0 ? second : first);
                } catch (...) {
                    ::_exit(2);
                }
            }
        }
        // The delay grows from 3 ms in round 0 to 31 ms in round 7, so the kill lands at different
        // points of the write loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 4));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A writer that caught an exception exits with 2, which is not a signal death. Without
        // this check the round would pass without having interrupted anything.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own, status " << status;

        // Only the target is examined: a killed writer has no chance to remove its temporary, so
        // one may remain beside it.
        const auto content = read_file(target);
        ASSERT_TRUE(content.has_value());
        EXPECT_TRUE(*content == first || *content == second)
            << "torn file of " << content->size() << " bytes";
    }
}

TEST_F(StorageFiles, FileExistsOnlyForRegularFiles) {
    put(dir() / "file", "x");
    fs::create_directory(dir() / "sub");
    EXPECT_TRUE(file_exists(dir() / "file"));
    EXPECT_FALSE(file_exists(dir() / "sub"));
    EXPECT_FALSE(file_exists(dir() / "missing"));
    // A path below a regular file is simply false here, whereas read_file throws for it.
    EXPECT_FALSE(file_exists(dir() / "file" / "below"));
}

TEST_F(StorageFiles, DeleteRemovesFileAndReportsMissing) {
    const fs::path target = dir() / "save.json";
    put(target, "x");
    EXPECT_TRUE(delete_file(target));
    EXPECT_FALSE(fs::exists(target));
    // A second delete finds nothing and returns false, so deleting a file that is already gone is
    // not an error.
    EXPECT_FALSE(delete_file(target));
    EXPECT_FALSE(delete_file(dir() / "never-was"));
}

TEST_F(StorageFiles, DeleteOfDirectoryThrows) {
    fs::create_directory(dir() / "sub");
    EXPECT_THROW(delete_file(dir() / "sub"), StorageError);
    EXPECT_TRUE(fs::is_directory(dir() / "sub"));
}

TEST_F(StorageFiles, ReadWithALimitRefusesLargerFilesWithoutReadingThem) {
    put(dir() / "save", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and are refused at 99.
    EXPECT_EQ(read_file(dir() / "save", 100), std::string(100, 'x'));
    try {
        (void)read_file(dir() / "save", 99);
        FAIL() << "expected FileTooLarge";
    } catch (const FileTooLarge& e) {
        EXPECT_THAT(e.what(), HasSubstr("more than 99 bytes"));
    }
}

TEST_F(StorageFiles, StrayTemporariesOfDeadWritersAreRemovedLiveOnesKept) {
    const fs::path target = dir() / "save.json";
    put(target, "kept");
    put(dir() / ".save.json.tmp-00000000deadbeef", "torn");
    put(dir() / ".save.json.tmp-00000000cafef00d", "in progress");
    put(dir() / ".other.json.tmp-00000000deadbeef", "someone else's");
    // A writer that is still at work holds a lock on its temporary.
    const int live = ::open((dir() / ".save.json.tmp-00000000cafef00d").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    // flock ties the lock to this open file description, so a sweep in the same process that opens
    // the file anew still finds it locked.
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    // Of the three temporaries just one goes: cafef00d is locked, and the third belongs to
    // other.json.
    EXPECT_EQ(remove_stray_temporaries(target), 1U);
    EXPECT_THAT(listing(), ElementsAre(".other.json.tmp-00000000deadbeef",
                                       ".save.json.tmp-00000000cafef00d", "save.json"));
    ::close(live);
    // Closing the descriptor released the lock, so the same file now counts as a stray. The sweep
    // after it finds nothing more.
    EXPECT_EQ(remove_stray_temporaries(target), 1U);
    EXPECT_EQ(remove_stray_temporaries(target), 0U);
    EXPECT_EQ(slurp(target), "kept");
}

// A sweep running while writers start (two start-ups at once) must never take a temporary
// that its writer has just made and not yet locked.
TEST_F(StorageFiles, SweepsBesideRunningWritersNeverTakeTheirTemporaries) {
    const fs::path target = dir() / "save.json";
    write_file_atomic(target, "0");
    const pid_t sweeper = ::fork();
    ASSERT_GE(sweeper, 0);
    // The sweeper loops until it is killed; _exit keeps it out of the parent's test code if a
    // sweep throws.
    if (sweeper == 0) {
        for (;;) {
            try {
                (void)remove_stray_temporaries(target);
            } catch (...) {
                ::_exit(2);
            }
        }
    }
    int failures = 0;
    std::string last;
    for (int i = 0; i < 3000; ++i) {
        try {
            write_file_atomic(target, std::to_string(i));
        } catch (const StorageError& e) {
            // Failures are counted, not asserted on the spot, because leaving the test here would
            // leave the sweeper running.
            ++failures;
            last = e.what();
        }
    }
    ::kill(sweeper, SIGKILL);
    ASSERT_EQ(::waitpid(sweeper, nullptr, 0), sweeper);
    EXPECT_EQ(failures, 0) << last;
    EXPECT_EQ(slurp(target), "2999");
}

TEST_F(StorageFiles, KeepAsideMovesTheFileAndItsCompanionsUnderAFreshName) {
    const fs::path store = dir() / "prefs.db";
    constexpr std::string_view kCompanions[] = {"-wal", "-shm"};
    std::vector<fs::path> kept;
    // Both rounds usually fall within the same second, so the timestamp alone would give the same
    // name twice.
    for (const std::string bytes : {"first", "second"}) {
        put(store, bytes);
        put(store.string() + "-wal", bytes + " wal");
        // "-shm" is listed but does not exist here: a missing companion is skipped without an
        // error.
        kept.push_back(keep_aside(store, "unreadable", kCompanions));
        EXPECT_FALSE(fs::exists(store));
        EXPECT_FALSE(fs::exists(store.string() + "-wal"));
        EXPECT_EQ(slurp(kept.back()), bytes);
        EXPECT_EQ(slurp(kept.back().string() + "-wal"), bytes + " wal");
    }
    // Only the first name is matched against the plain timestamp form, since the second may need
    // something more to be distinct.
    EXPECT_THAT(kept[0].filename().string(),
                MatchesRegex("prefs\\.db\\.unreadable-[0-9]{8}T[0-9]{6}Z"));
    EXPECT_NE(kept[0], kept[1]);  // the second never replaces the first, even within a second
    EXPECT_THROW((void)keep_aside(store, "unreadable"), StorageError);  // nothing to move
}

TEST_F(StorageFiles, CreatePrivateFileIgnoresTheUmaskAndLeavesExistingFiles) {
    const mode_t previous = ::umask(0);
    // With a umask of 0 nothing masks the requested mode, so 0600 has to come from the function
    // itself.
    create_private_file(dir() / "log");
    ::umask(previous);
    EXPECT_EQ(mode_of(dir() / "log"), 0600U);
    EXPECT_EQ(slurp(dir() / "log"), "");

    put(dir() / "log", "lines");
    create_private_file(dir() / "log");
    EXPECT_EQ(slurp(dir() / "log"), "lines");
    EXPECT_THROW(create_private_file(dir() / "missing" / "log"), StorageError);
}

}  // namespace
}  // namespace sortie::storage
