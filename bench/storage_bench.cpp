// Storage benchmarks. A set is one committed, fsynced transaction, so BM_PreferenceSetInt
// measures the disk's flush latency more than the code.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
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

// Every start opens the store the last run left: the file judged whole, then the table, the
// statements and a trial set.
void BM_PreferenceOpen(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    const auto file = dir.path() / "prefs.sqlite3";
    {
        auto store = PreferenceStore::open(file);
        for (int i = 0; i < 20; ++i) {
            store.set_int("key." + std::to_string(i), i);
        }
    }
    for (auto _ : state) {
        auto store = PreferenceStore::open(file);
        benchmark::DoNotOptimize(store.get_int("key.0"));
    }
}
BENCHMARK(BM_PreferenceOpen)->Unit(benchmark::kMicrosecond);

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

// The raw digest of the same size, and its baseline: OpenSSL called by hand with the algorithm
// fetched once and one context reused, which is the least a digest of this text can cost.
void BM_Sha256Raw_SaveSizedText(benchmark::State& state) {
    const std::string text(250, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(sortie::storage::sha256(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Sha256Raw_SaveSizedText);

void BM_Sha256Raw_SaveSizedText_HandWrittenBaseline(benchmark::State& state) {
    const std::string text(250, 'x');
    EVP_MD* algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_DigestInit_ex(context, algorithm, nullptr);
        EVP_DigestUpdate(context, text.data(), text.size());
        EVP_DigestFinal_ex(context, digest.data(), &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    EVP_MD_free(algorithm);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Sha256Raw_SaveSizedText_HandWrittenBaseline);

}  // namespace
