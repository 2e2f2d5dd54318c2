// A save is an atomic, fsynced file replacement, so this measures the disk's flush latency more
// than the record's JSON and digest work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"
#include "temp_dir.hpp"

namespace {

using sortie::core::SaveData;
using sortie::core::SaveLoad;

void BM_SaveProgressThenLoadProgress(benchmark::State& state) {
    const sortie::testing::TempDir dir;
    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    sortie::engine::EngineHost(engine).set_data_path(dir.path());
    sortie::engine::EngineHost(engine).logger().enable_memory(false);
    SaveData::Instance = std::make_unique<SaveData>();
    SaveData::Instance->Level2 = 7;

    for (auto _ : state) {
        SaveLoad::SaveProgress();
        SaveData::Instance = std::make_unique<SaveData>();
        SaveLoad::LoadProgress();
        benchmark::DoNotOptimize(SaveData::Instance->Level2);
    }
    if (SaveData::Instance->Level2 != 7) {
        state.SkipWithError("the saved progress did not load back");
    }
    sortie::engine::Engine::reset();
}
BENCHMARK(BM_SaveProgressThenLoadProgress)->Unit(benchmark::kMicrosecond);

}  // namespace
