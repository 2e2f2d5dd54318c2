// Storage benchmarks. A set is one committed, fsynced transaction, so BM_PreferenceSetInt
// measures the disk's flush latency more than the code.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/storage/preference_store.hpp"
#include "platform/storage/sha256.hpp"
#include "temp_dir.hpp"

namespace {

using sortie::storage::PreferenceStore;

void BM_PreferenceSetInt(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    auto store = PreferenceStore::open(dir.path() / "prefs.sqlite3");
    std::int32_t value = 0;
    for (auto _ : state) {
        store.set_int("video.width", value++);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreferenceSetInt)->Unit(benchmark::kMicrosecond);

void BM_PreferenceGetInt(benchmark::State& state) {
    const sortie::testing::TempDir dir;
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
