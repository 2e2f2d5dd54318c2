// Feeds arbitrary bytes to the preference store as a damaged or hostile prefs.sqlite3 and its -wal
// would reach it: the first four bytes (little-endian) say how many of the rest are the database,
// the remainder is its WAL. Checks what the player is promised: reading for `state` changes no
// byte and creates no file; opening for a session either fails with an error or gives a store
// that reads and writes, and whatever it moved aside holds the bytes it was given.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/storage/files.hpp"
#include "platform/storage/preference_store.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "preference store broke its promise: %s\n", what);
        std::abort();
    }
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files[entry.path().filename().string()] =
            sortie::storage::read_file(entry.path()).value_or("");
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using sortie::storage::PreferenceStore;
    if (size < 4) {
        return 0;
    }
    const std::uint32_t split =
        static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
        (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::string database(rest.substr(0, split));
    const std::string wal(rest.substr(std::min<std::size_t>(split, rest.size())));

    static const sortie::fuzz::ScratchDir scratch;
    scratch.clear();
    const fs::path file = scratch.path() / "prefs.sqlite3";
    sortie::fuzz::ScratchDir::write(file, database.data(), database.size());
    if (!wal.empty()) {
        sortie::fuzz::ScratchDir::write(file.string() + "-wal", wal.data(), wal.size());
    }
    const auto quiet = [](const std::string&) {};

    const auto before = snapshot(scratch.path());
    try {
        PreferenceStore reader = PreferenceStore::open_read_only(file);
        reader.set_error_reporter(quiet);
        (void)reader.get_int("coins", 0);
        (void)reader.entries();
        reader.set_int("coins", 1);
    } catch (const sortie::storage::StorageError&) {
        // Unreadable or unusable: `state` reports it.
    }
    require(snapshot(scratch.path()) == before, "reading changed the data directory");

    try {
        auto opened = PreferenceStore::open_keeping_unreadable(file);
        opened.store.set_error_reporter(quiet);
        const std::int32_t coins = opened.store.get_int("coins", 0);
        opened.store.set_int("coins", coins == 7 ? 8 : 7);
        if (opened.store.write_failure().empty()) {
            require(opened.store.get_int("coins", 0) == (coins == 7 ? 8 : 7), "a set was lost");
        }
        if (opened.kept_aside) {
            require(sortie::storage::read_file(*opened.kept_aside) == database,
                    "the kept database differs from the one given");
        }
        if (opened.foreign_wal_kept) {
            require(sortie::storage::read_file(*opened.foreign_wal_kept) == wal,
                    "the kept WAL differs from the one given");
        }
    } catch (const sortie::storage::StorageError&) {
        // A store whose sets cannot work is refused at open; nothing was moved then.
    }
    return 0;
}
