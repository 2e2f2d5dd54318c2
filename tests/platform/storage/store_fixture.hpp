#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/preference_store.hpp"
#include "storage_temp_dir.hpp"

namespace sortie::storage::test {

/// A fresh directory with "prefs.sqlite3" named in it, the errors a store reports, and the ways a
/// store's file is met outside the game: edited by hand, left by a writer that died.
class StoreTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file_ = dir() / "prefs.sqlite3";
    }

    /// Collects reported errors instead of printing them.
    void capture_errors(PreferenceStore& store) {
        store.set_error_reporter(
            [this](const std::string& message) { errors_.push_back(message); });
    }

    /// Runs `sql` on `file` with SQLite alone, as a hand edit would.
    static void edit(const std::filesystem::path& file, const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message != nullptr ? message : "") << " in " << sql;
        sqlite3_free(message);
        sqlite3_close(db);
    }

    /// Every regular file in the directory with its bytes.
    [[nodiscard]] std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : listing()) {
            if (std::filesystem::is_regular_file(dir() / name)) {
                files[name] = slurp(dir() / name);
            }
        }
        return files;
    }

    /// Opens the store at `file` in a child process that does `sets` and dies without closing it:
    /// no destructors, no checkpoint, so what was set lives only in the WAL.
    static void leave_in_wal(const std::filesystem::path& file,
                             const std::function<void(PreferenceStore&)>& sets) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = PreferenceStore::open(file);
            sets(store);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    static void leave_in_wal(const std::filesystem::path& file, std::int32_t coins) {
        leave_in_wal(file, [coins](PreferenceStore& store) { store.set_int("coins", coins); });
    }

    std::filesystem::path file_;
    std::vector<std::string> errors_;
};

}  // namespace sortie::storage::test
