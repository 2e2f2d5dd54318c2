// A save is an atomic, fsynced file replacement, so this measures the disk's flush latency more
// than the record's JSON and digest work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/engine/engine.hpp"

namespace {

namespace fs = std::filesystem;
using sortie::core::SaveData;
using sortie::core::SaveLoad;

class SaveBenchDir {
  public:
    SaveBenchDir() {
        std::string pattern = (fs::temp_directory_path() / "sortie-core-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        path_ = pattern;
    }
    SaveBenchDir(const SaveBenchDir&) = delete;
    SaveBenchDir& operator=(const SaveBenchDir&) = delete;
    ~SaveBenchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void BM_SaveProgressThenLoadProgress(benchmark::State& state) {
    const SaveBenchDir dir;
    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    engine.application().data_path = dir.path();
    engine.logger().enable_memory(false);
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
