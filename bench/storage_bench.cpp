// Storage benchmarks. A set is one committed, fsynced transaction, so BM_PreferenceSetInt
// measures the disk's flush latency more than the code.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/storage/preference_store.hpp"
#include "platform/storage/sha256.hpp"

namespace {

namespace fs = std::filesystem;
using sortie::storage::PreferenceStore;

/// A mkdtemp directory that is removed with its contents when the benchmark ends.
class BenchDir {
  public:
    BenchDir() {
        std::string pattern = (fs::temp_directory_path() / "sortie-storage-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        path_ = pattern;
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    ~BenchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void BM_PreferenceSetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = PreferenceStore::open(dir.path() / "prefs.sqlite3");
    std::int32_t value = 0;
    for (auto _ : state) {
        store.set_int("video.width", value++);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceSetInt)->Unit(benchmark::kMicrosecond);

void BM_PreferenceGetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = PreferenceStore::open(dir.path() / "prefs.sqlite3");
    for (int i = 0; i < 50; ++i) {
        store.set_int("key." + std::to_string(i), i);
    }
    store.set_int("video.width", 1920);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.get_int("video.width"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceGetInt);

// About the size of a small save record rendered as JSON.
void BM_Sha256_SaveSizedText(benchmark::State& state) {
    std::string text =
        "{\n    \"pilot\": \"Ace\",\n    \"level\": 12,\n    \"score\": 48200,\n"
        "    \"hardcore\": false,\n    \"missions\": [\n        1,\n        2,\n        3\n"
        "    ],\n    \"loadout\": {\n        \"primary\": \"cannon\",\n"
        "        \"secondary\": \"rockets\"\n    }\n}";
    text.resize(250, ' ');
    for (auto _ : state) {
        benchmark::DoNotOptimize(sortie::storage::sha256_hex(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Sha256_SaveSizedText);

}  // namespace
