#include <benchmark/benchmark.h>

#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"

// Named, not anonymous: the compiler must not assume it sees every class derived from Spinner, so
// the hand-written loop makes a real virtual call, as the engine does.
namespace sortie::bench {

using namespace sortie::engine;

float wrap(float degrees) {
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

/// A small mover: each frame it turns by its speed. Its step is public here so a hand-written loop
/// can make exactly the same updates on exactly the same objects, without the engine around them.
struct Spinner : Component {
    float angle = 0.0f;
    float speed = 90.0f;

    void on_update() override { angle = wrap(angle + speed * Time::delta()); }
};

}  // namespace sortie::bench

namespace {

using namespace sortie::engine;
using sortie::bench::Spinner;

constexpr int kActive = 10'000;

void build_active(Engine& engine) {
    for (int i = 0; i < kActive; ++i) {
        engine.create_object("Spinner").add_component<Spinner>();
    }
}

// The baseline: the same 10,000 components, stepped by a plain loop.
void BM_BareLoopOver10000Components(benchmark::State& state) {
    Engine& engine = Engine::reset();
    build_active(engine);
    const std::vector<Spinner*> spinners = engine.find_objects_of_type<Spinner>();
    for (auto _ : state) {
        for (Spinner* spinner : spinners) {
            spinner->on_update();  // virtual, as in the engine: Spinner is not final
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActive);
    Engine::reset();
}
BENCHMARK(BM_BareLoopOver10000Components);

// Times whole frames once the first runs are behind.
void measure_frames(benchmark::State& state, Engine& engine) {
    build_active(engine);
    engine.step();
    for (auto _ : state) {
        engine.step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActive);
    Engine::reset();
}

void BM_FrameOf10000ActiveComponents(benchmark::State& state) {
    measure_frames(state, Engine::reset());
}
BENCHMARK(BM_FrameOf10000ActiveComponents);

void BM_FrameOf10000ActiveWith100000InactiveObjects(benchmark::State& state) {
    Engine& engine = Engine::reset();
    SceneObject& storeroom = engine.create_object("Storeroom");
    for (int i = 0; i < 100'000; ++i) {
        SceneObject& idle = engine.create_object("Idle", &storeroom);
        idle.set_active(false);
        idle.add_component<Spinner>();
    }
    measure_frames(state, engine);
}
BENCHMARK(BM_FrameOf10000ActiveWith100000InactiveObjects);

}  // namespace
