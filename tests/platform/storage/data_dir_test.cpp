/*
 * Pins down the order in which resolve_data_dir picks a directory (flag, SORTIE_DATA_DIR,
 * XDG_DATA_HOME, HOME) and the modes that ensure_private_dir gives to directories it makes. The
 * fixture clears the three variables and sets the umask to 022 before a test runs, so a test sets
 * just the values it wants to be seen. Environment and umask belong to the whole process, so the
 * fixture puts both back afterwards. Tests that touch the disk work below dir().
 */
#include "platform/storage/data_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "platform/storage/storage_error.hpp"
#include "storage_temp_dir.hpp"

namespace sortie::storage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

/// Saves the variables resolve_data_dir reads, clears them, and restores them afterwards.
class StorageDataDir : public test::TempDirTest {
  protected:
    static constexpr std::array<const char*, 3> kNames = {"SORTIE_DATA_DIR", "XDG_DATA_HOME",
                                                          "HOME"};

    void SetUp() override {
        TempDirTest::SetUp();
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            const char* value = ::getenv(kNames[i]);
            // Copies the text before unsetenv can invalidate the pointer from getenv. An unset
            // variable becomes nullopt, which stays distinct from one set to an empty string, so
            // TearDown can restore either state.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(kNames[i]);
        }
        // umask returns the mask it replaces, so one call both saves the old mask and sets a known
        // one.
        saved_umask_ = ::umask(022);
    }

    void TearDown() override {
        ::umask(saved_umask_);
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
        TempDirTest::TearDown();
    }

    // Keeps the setuid, setgid and sticky bits too (07777), so a stray special bit also fails a
    // comparison with 0700. If stat fails, the zeroed struct makes the result 0.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }

  private:
    std::array<std::optional<std::string>, 3> saved_;
    mode_t saved_umask_ = 022;
};

TEST_F(StorageDataDir, FlagWinsOverEverything) {
    ::setenv("SORTIE_DATA_DIR", "/env/dir", 1);
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(resolve_data_dir(fs::path("/from/flag")), fs::path("/from/flag"));
    // A relative flag comes back as given; it is not made absolute.
    EXPECT_EQ(resolve_data_dir(fs::path("relative/flag")), fs::path("relative/flag"));
}

TEST_F(StorageDataDir, EmptyFlagThrows) {
    ::setenv("HOME", "/home/pilot", 1);
    // HOME is usable here, so the throw shows that an empty flag is refused, not passed over in
    // favour of the variables.
    EXPECT_THROW((void)resolve_data_dir(fs::path()), StorageError);
}

TEST_F(StorageDataDir, SortieDataDirComesNext) {
    ::setenv("SORTIE_DATA_DIR", "/env/dir", 1);
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/env/dir"));
}

TEST_F(StorageDataDir, EmptySortieDataDirIsIgnored) {
    ::setenv("SORTIE_DATA_DIR", "", 1);
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    // XDG_DATA_HOME is a shared base, so "sortie" is appended to it, while SORTIE_DATA_DIR is used
    // as it stands.
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/xdg/sortie"));
}

TEST_F(StorageDataDir, XdgDataHomeWhenAbsolute) {
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/xdg/data/sortie"));
}

TEST_F(StorageDataDir, RelativeOrEmptyXdgDataHomeFallsBackToHome) {
    ::setenv("HOME", "/home/pilot", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/home/pilot/.local/share/sortie"));
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/home/pilot/.local/share/sortie"));
}

TEST_F(StorageDataDir, HomeIsTheLastResort) {
    ::setenv("HOME", "/home/pilot", 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), fs::path("/home/pilot/.local/share/sortie"));
}

TEST_F(StorageDataDir, NoHomeThrows) {
    // The fixture has cleared all three variables, so no candidate is left. Below, an empty HOME
    // counts as no HOME.
    EXPECT_THROW((void)resolve_data_dir(std::nullopt), StorageError);
    ::setenv("HOME", "", 1);
    EXPECT_THROW((void)resolve_data_dir(std::nullopt), StorageError);
}

TEST_F(StorageDataDir, ResolveCreatesNothing) {
    ::setenv("HOME", dir().c_str(), 1);
    EXPECT_EQ(resolve_data_dir(std::nullopt), dir() / ".local" / "share" / "sortie");
    // HOME is the temporary directory, so a .local made while resolving would show up here.
    EXPECT_TRUE(listing().empty());
}

TEST_F(StorageDataDir, EnsurePrivateDirCreatesParentsAndLeafWithMode0700) {
    const fs::path leaf = dir() / "a" / "b" / "sortie";
    ensure_private_dir(leaf);
    EXPECT_TRUE(fs::is_directory(leaf));
    EXPECT_EQ(mode_of(leaf), 0700u);
    EXPECT_EQ(mode_of(dir() / "a"), 0700u);
    EXPECT_EQ(mode_of(dir() / "a" / "b"), 0700u);
}

TEST_F(StorageDataDir, EnsurePrivateDirIgnoresTheUmaskForEveryDirectoryItMakes) {
    ::umask(0);
    ensure_private_dir(dir() / "open-umask" / "parent" / "leaf");
    EXPECT_EQ(mode_of(dir() / "open-umask"), 0700u);
    EXPECT_EQ(mode_of(dir() / "open-umask" / "parent"), 0700u);
    EXPECT_EQ(mode_of(dir() / "open-umask" / "parent" / "leaf"), 0700u);
    ::umask(0377);
    // A mask of 0377 would cut a requested 0700 down to 0400, so the mode passed to mkdir is not
    // enough to pass this check.
    ensure_private_dir(dir() / "strict-umask");
    EXPECT_EQ(mode_of(dir() / "strict-umask"), 0700u);
}

TEST_F(StorageDataDir, EnsurePrivateDirAcceptsTrailingSlash) {
    // A path that ends in a slash has an empty last component in std::filesystem, which must not
    // be taken for a directory of its own.
    ensure_private_dir(fs::path(dir().string() + "/slashed/"));
    EXPECT_EQ(mode_of(dir() / "slashed"), 0700u);
}

TEST_F(StorageDataDir, EnsurePrivateDirLeavesAnExistingDirectoryAlone) {
    const fs::path existing = dir() / "existing";
    fs::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    ensure_private_dir(existing);
    EXPECT_EQ(mode_of(existing), 0755u);
}

TEST_F(StorageDataDir, EnsurePrivateDirOnARegularFileThrowsNamingIt) {
    const fs::path file = dir() / "file";
    put(file, "x");
    try {
        ensure_private_dir(file);
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(file.string()));
        EXPECT_THAT(e.what(), HasSubstr("Not a directory"));
    }
}

TEST_F(StorageDataDir, EnsurePrivateDirBelowARegularFileThrows) {
    put(dir() / "file", "x");
    try {
        ensure_private_dir(dir() / "file" / "sub" / "sortie");
        FAIL() << "expected StorageError";
    } catch (const StorageError& e) {
        // The blocker's path is also a prefix of the full path, so a message naming either one
        // passes.
        EXPECT_THAT(e.what(), HasSubstr((dir() / "file").string()));
    }
    EXPECT_EQ(slurp(dir() / "file"), "x");
}

}  // namespace
}  // namespace sortie::storage
