// How the engine's costs grow: contacts with the pairs that touch (not with every pair), a leaf's
// world position with nothing (not with its depth), cancelling calls by key with the calls that
// have the key. Each fits its growth with Google Benchmark's complexity report.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/physics.hpp"

namespace sortie::engine {
namespace {

struct Idle : Component {
    static constexpr std::string_view kTypeName = "Idle";
};

/// Moves its object a little every frame, so every contact is looked for afresh.
struct Jitter : Component {
    static constexpr std::string_view kTypeName = "Jitter";
    float phase = 0.0f;
    void on_update() override {
        phase += 0.01f;
        transform().set_position(transform().position() + Vec3{std::sin(phase) * 0.001f, 0, 0});
    }
};

void make_colliders(Engine& engine, int count, float spacing) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        SceneObject& object = engine.create_object("Collider");
        object.transform().set_position(
            {spacing * static_cast<float>(i % side), 0, spacing * static_cast<float>(i / side)});
        object.add_component<Collider>().radius = 0.5f;
        object.add_component<Jitter>();
    }
}

// Every collider overlaps every other: the frame's cost is the n² / 2 pairs that touch.
void BM_ContactsAllOverlapping(benchmark::State& state) {
    Engine& engine = Engine::reset();
    make_colliders(engine, static_cast<int>(state.range(0)), 0.001f);
    engine.step();
    for (auto _ : state) {
        engine.step();
    }
    state.SetComplexityN(state.range(0) * state.range(0));
    Engine::reset();
}
BENCHMARK(BM_ContactsAllOverlapping)->Arg(100)->Arg(200)->Arg(400)->Complexity(benchmark::oN);

// Colliders a stride apart touch none of their neighbours: the grid keeps the frame linear.
void BM_ContactsSpreadOut(benchmark::State& state) {
    Engine& engine = Engine::reset();
    make_colliders(engine, static_cast<int>(state.range(0)), 3.0f);
    engine.step();
    for (auto _ : state) {
        engine.step();
    }
    state.SetComplexityN(state.range(0));
    Engine::reset();
}
BENCHMARK(BM_ContactsSpreadOut)->Arg(1'000)->Arg(4'000)->Arg(16'000)->Complexity(benchmark::oN);

// The root of a chain moves, then its leaf is read many times: one walk down the chain a move,
// none a read.
void BM_DeepLeafPositionAfterARootMove(benchmark::State& state) {
    Engine& engine = Engine::reset();
    SceneObject& root = engine.create_object("Root");
    SceneObject* leaf = &root;
    for (int i = 0; i < state.range(0); ++i) {
        leaf = &engine.create_object("Link", leaf);
        leaf->transform().set_local_position({0, 0, 1});
    }
    float x = 0.0f;
    for (auto _ : state) {
        root.transform().set_position({x += 1.0f, 0, 0});
        for (int read = 0; read < 100; ++read) {
            benchmark::DoNotOptimize(leaf->transform().position());
        }
    }
    state.SetComplexityN(state.range(0));
    Engine::reset();
}
BENCHMARK(BM_DeepLeafPositionAfterARootMove)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Complexity(benchmark::oN);

// One owner schedules n calls under n keys, then cancels them key by key.
void BM_CancelEveryKeyedCall(benchmark::State& state) {
    Engine& engine = Engine::reset();
    Idle& owner = engine.create_object("Owner").add_component<Idle>();
    std::vector<std::string> keys;
    for (int i = 0; i < state.range(0); ++i) {
        keys.push_back("call" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const std::string& key : keys) {
            owner.schedule(key, 10.0, [] {});
        }
        for (const std::string& key : keys) {
            owner.cancel_scheduled(key);
        }
    }
    state.SetComplexityN(state.range(0));
    Engine::reset();
}
BENCHMARK(BM_CancelEveryKeyedCall)->Arg(1'000)->Arg(4'000)->Arg(16'000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace sortie::engine
