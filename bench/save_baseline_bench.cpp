// The game's save beside the least a durable file replacement can do: the same bytes written to a
// temporary file, flushed, renamed over the old one and the directory flushed. On the disk both
// wait on its flush, which hides most of what the record's JSON, digest and checks add; in a file
// system in memory (/dev/shm) the flush is free and the code's own cost shows.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/files.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using sortie::core::SaveData;
using sortie::core::SaveLoad;
using sortie::testing::TempDir;

constexpr const char* kInMemory = "/dev/shm";

/// A scratch directory on the disk (the system's temporary directory) or in /dev/shm.
std::unique_ptr<TempDir> scratch(bool in_memory) {
    return in_memory ? std::make_unique<TempDir>(kInMemory, "sortie-bench")
                     : std::make_unique<TempDir>();
}

/// The engine set up to save into `dir`, with the record the save benchmarks write.
void prepare_save(const fs::path& dir) {
    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    sortie::engine::EngineHost(engine).set_data_path(dir);
    sortie::engine::EngineHost(engine).logger().enable_memory(false);
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->Level2 = 7;
}

/// The bytes the game writes for that record.
std::string save_bytes(const fs::path& dir) {
    prepare_save(dir);
    SaveLoad::SaveProgress();
    std::optional<std::string> bytes =
        sortie::storage::read_file(dir / sortie::core::kSaveFileName);
    sortie::engine::Engine::reset();
    return bytes.value_or(std::string());
}

bool plain_replace(const fs::path& path, const std::string& bytes) {
    const fs::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !flushed || std::rename(temp.c_str(), path.c_str()) != 0) {
        return false;
    }
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return false;
    }
    const bool dir_flushed = ::fsync(dir) == 0;
    ::close(dir);
    return dir_flushed;
}

std::string plain_read(const fs::path& path, std::size_t size) {
    std::string bytes(size + 1, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

void BM_SaveProgress(benchmark::State& state, bool in_memory) {
    const auto dir = scratch(in_memory);
    prepare_save(dir->path());
    for (auto _ : state) {
        SaveLoad::SaveProgress();
    }
    if (!fs::exists(*dir / sortie::core::kSaveFileName)) {
        state.SkipWithError("nothing was saved");
    }
    sortie::engine::Engine::reset();
}
BENCHMARK_CAPTURE(BM_SaveProgress, disk, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveProgress, tmpfs, true)->Unit(benchmark::kMicrosecond);

void BM_PlainAtomicWriteOfTheSaveBytes(benchmark::State& state, bool in_memory) {
    const auto dir = scratch(in_memory);
    const std::string bytes = save_bytes(dir->path());
    const fs::path path = *dir / "plain.json";
    if (bytes.empty()) {
        state.SkipWithError("the game wrote no save to copy");
    }
    for (auto _ : state) {
        if (!plain_replace(path, bytes)) {
            state.SkipWithError("the plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK_CAPTURE(BM_PlainAtomicWriteOfTheSaveBytes, disk, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlainAtomicWriteOfTheSaveBytes, tmpfs, true)->Unit(benchmark::kMicrosecond);

// Beside BM_SaveProgressThenLoadProgress: the same replacement, then the bytes read back.
void BM_PlainAtomicWriteThenReadOfTheSaveBytes(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    const std::string bytes = save_bytes(dir.path());
    const fs::path path = dir / "plain.json";
    for (auto _ : state) {
        if (!plain_replace(path, bytes) || plain_read(path, bytes.size()) != bytes) {
            state.SkipWithError("the plain write or read failed");
            break;
        }
    }
}
BENCHMARK(BM_PlainAtomicWriteThenReadOfTheSaveBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
