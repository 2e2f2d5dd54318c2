#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <queue>
#include <vector>

#include "hand_written_world.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"

// Every allocation in the process is counted, so a benchmark can say how many one operation makes.
namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size); block != nullptr) {
        return block;
    }
    throw std::bad_alloc();
}
// GCC sees the replaced operator new inlined into a delete expression and calls the matching free()
// a mismatch; here malloc and free are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Named, not anonymous: the compiler must not assume it sees every class derived from Spinner, so
// the engine makes a real virtual call.
namespace sortie::bench {

using namespace sortie::engine;

float wrap(float degrees) {
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

/// The same small mover as the hand-written one: each frame it turns by its speed.
struct Spinner : Component {
    float angle = 0.0f;
    float speed = 90.0f;

    void on_update() override { angle = wrap(angle + speed * Time::delta()); }
};

struct Host : Component {};

}  // namespace sortie::bench

namespace {

using namespace sortie::engine;
using sortie::bench::Base;
using sortie::bench::HandEntity;
using sortie::bench::Host;
using sortie::bench::LaterTimerFirst;
using sortie::bench::PlainTimer;
using sortie::bench::Spinner;
using sortie::bench::SpinnerValue;

constexpr float kFrame = 1.0f / 60.0f;

void sizes(benchmark::internal::Benchmark* bench) {
    for (const int n : {100, 1'000, 10'000, 100'000}) {
        bench->Arg(n);
    }
}

/// The bytes the engine keeps for an object beside its component: the object's own record, the
/// rest of a component's size past the hand-written behaviour, and the component list.
constexpr std::size_t kRecordBytes = sizeof(SceneObject);
std::size_t rest_bytes() {
    return sizeof(Spinner) > sortie::bench::hand_spinner_size()
               ? sizeof(Spinner) - sortie::bench::hand_spinner_size()
               : 1;
}
constexpr std::size_t kListBytes = sizeof(void*);

/// Context only, never a claim: blocks that put the hand-written objects as far apart in memory
/// as the engine once put its components, an object's own record before each and the rest of a
/// component's size after.
struct Spacing {
    std::vector<std::unique_ptr<std::byte[]>> blocks;

    void before_object() { blocks.push_back(std::make_unique<std::byte[]>(kRecordBytes)); }
    void after_object() {
        blocks.push_back(std::make_unique<std::byte[]>(rest_bytes()));
        blocks.push_back(std::make_unique<std::byte[]>(kListBytes));
    }
};

/// Context only: a hand-written entity that keeps as many bytes as the engine's object and
/// component do, in an extra allocation the engine never makes.
struct SpacedEntity {
    std::unique_ptr<std::byte[]> record;
    HandEntity entity;

    static SpacedEntity make() {
        SpacedEntity made;
        made.record = std::make_unique<std::byte[]>(kRecordBytes + rest_bytes() + kListBytes);
        made.entity = {"Spinner", sortie::bench::make_hand_spinner()};
        return made;
    }
};

std::vector<std::unique_ptr<Base>> build_plain(int n) {
    std::vector<std::unique_ptr<Base>> objects;
    objects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        objects.push_back(sortie::bench::make_hand_spinner());
    }
    return objects;
}

std::vector<std::unique_ptr<Base>> build_spaced(int n, Spacing& spacing) {
    std::vector<std::unique_ptr<Base>> objects;
    objects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        spacing.before_object();
        objects.push_back(sortie::bench::make_hand_spinner());
        spacing.after_object();
    }
    return objects;
}

void step_all(benchmark::State& state, const std::vector<std::unique_ptr<Base>>& objects) {
    for (auto _ : state) {
        for (const auto& object : objects) {
            object->update(kFrame);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(objects.size()));
}

void build_spinners(Engine& engine, int n) {
    for (int i = 0; i < n; ++i) {
        engine.create_object("Spinner").add_component<Spinner>();
    }
    engine.step();  // first runs behind us
}

// The frame's baseline: what a competent programmer writes for a world of behaviours, a plain
// list of objects made one after another and stepped through a virtual call.
void BM_PlainObjectLoop(benchmark::State& state) {
    step_all(state, build_plain(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PlainObjectLoop)->Apply(sizes);

// The limit: the movers as values in one array, no virtual call.
void BM_ValueArrayLoop(benchmark::State& state) {
    std::vector<SpinnerValue> movers(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (SpinnerValue& mover : movers) {
            mover.update(kFrame);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValueArrayLoop)->Apply(sizes);

// Context only: the plain list with each object spaced by the engine's bytes.
void BM_SpacedObjectLoop(benchmark::State& state) {
    Spacing spacing;
    step_all(state, build_spaced(static_cast<int>(state.range(0)), spacing));
}
BENCHMARK(BM_SpacedObjectLoop)->Apply(sizes);

void BM_EngineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine& engine = Engine::reset();
    build_spinners(engine, n);
    for (auto _ : state) {
        engine.step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Engine::reset();
}
BENCHMARK(BM_EngineFrame)->Apply(sizes);

// The engine's own components stepped by a bare loop: what dispatch alone costs over the engine's
// layout, without the frame around it.
void BM_BareLoopOverEngineComponents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine& engine = Engine::reset();
    build_spinners(engine, n);
    const std::vector<Spinner*> spinners = engine.find_objects_of_type<Spinner>();
    for (auto _ : state) {
        for (Spinner* spinner : spinners) {
            spinner->on_update();  // virtual, as in the engine: Spinner is not final
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Engine::reset();
}
BENCHMARK(BM_BareLoopOverEngineComponents)->Apply(sizes);

// Hidden objects must cost a frame nothing.
void BM_EngineFrameBeside100000HiddenObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine& engine = Engine::reset();
    SceneObject& storeroom = engine.create_object("Storeroom");
    for (int i = 0; i < 100'000; ++i) {
        SceneObject& idle = engine.create_object("Idle", &storeroom);
        idle.set_active(false);
        idle.add_component<Spinner>();
    }
    build_spinners(engine, n);
    for (auto _ : state) {
        engine.step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    Engine::reset();
}
BENCHMARK(BM_EngineFrameBeside100000HiddenObjects)->Arg(10'000);

/// Picks which objects go each frame, the same sequence for both sides.
struct Picker {
    std::uint64_t state = 88172645463325252ULL;
    std::size_t next(std::size_t n) {
        state ^= state << 13U;
        state ^= state >> 7U;
        state ^= state << 17U;
        return static_cast<std::size_t>(state % n);
    }
};

HandEntity make_hand_entity() {
    return {"Spinner", sortie::bench::make_hand_spinner()};
}
Base& behaviour_of(const HandEntity& entity) {
    return *entity.behaviour;
}
Base& behaviour_of(const SpacedEntity& spaced) {
    return *spaced.entity.behaviour;
}

/// 1 % of the objects replaced every frame, then the frame, as a game without the engine would.
template <class Make>
void hand_written_churn(benchmark::State& state, Make make) {
    using Entity = decltype(make());
    const int n = static_cast<int>(state.range(0));
    const int churn = std::max(1, n / 100);
    std::vector<Entity> entities;
    for (int i = 0; i < n; ++i) {
        entities.push_back(make());
    }
    Picker picker;
    for (auto _ : state) {
        for (int i = 0; i < churn; ++i) {
            const std::size_t gone = picker.next(entities.size());
            std::swap(entities[gone], entities.back());
            entities.pop_back();
        }
        for (int i = 0; i < churn; ++i) {
            entities.push_back(make());
        }
        for (const Entity& entity : entities) {
            behaviour_of(entity).update(kFrame);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * churn);
}

// The churn's baseline: nothing but a name and the behaviour per object.
void BM_PlainChurn(benchmark::State& state) {
    hand_written_churn(state, [] { return make_hand_entity(); });
}
BENCHMARK(BM_PlainChurn)->Apply(sizes);

// Context only: the same churn with an extra allocation of the engine's bytes per object.
void BM_SpacedChurn(benchmark::State& state) {
    hand_written_churn(state, [] { return SpacedEntity::make(); });
}
BENCHMARK(BM_SpacedChurn)->Apply(sizes);

void BM_EngineChurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int churn = std::max(1, n / 100);
    Engine& engine = Engine::reset();
    std::vector<ObjectRef> objects;
    for (int i = 0; i < n; ++i) {
        objects.emplace_back(engine.create_object("Spinner"));
        objects.back()->add_component<Spinner>();
    }
    engine.step();
    Picker picker;
    for (auto _ : state) {
        for (int i = 0; i < churn; ++i) {
            const std::size_t gone = picker.next(objects.size());
            engine.destroy(*objects[gone]);
            std::swap(objects[gone], objects.back());
            objects.pop_back();
        }
        for (int i = 0; i < churn; ++i) {
            SceneObject& made = engine.create_object("Spinner");
            made.add_component<Spinner>();
            objects.emplace_back(made);
        }
        engine.step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * churn);
    Engine::reset();
}
BENCHMARK(BM_EngineChurn)->Apply(sizes);

double allocations_per(std::size_t allocations, benchmark::State& state, std::size_t n) {
    return static_cast<double>(allocations) /
           static_cast<double>(state.iterations() * static_cast<std::int64_t>(n));
}

/// What every timer pair sets up: n timers, one count of their firings that each call adds to,
/// and the items processed once the loop is over.
struct TimerSetUp {
    explicit TimerSetUp(benchmark::State& measured)
        : state(measured), n(static_cast<std::size_t>(measured.range(0))) {}
    TimerSetUp(const TimerSetUp&) = delete;
    TimerSetUp& operator=(const TimerSetUp&) = delete;
    ~TimerSetUp() {
        benchmark::DoNotOptimize(fired);
        state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
    }
    /// The call every timer makes, the same on both sides of a pair.
    [[nodiscard]] auto count() {
        return [this] { ++fired; };
    }

    benchmark::State& state;
    std::size_t n;
    int fired = 0;
};

/// The engine's side: a fresh engine with one component to own the work, reset again at the end.
struct EngineTimerSetUp : TimerSetUp {
    explicit EngineTimerSetUp(benchmark::State& measured)
        : TimerSetUp(measured),
          engine(Engine::reset()),
          host(engine.create_object("Host").add_component<Host>()) {}
    EngineTimerSetUp(const EngineTimerSetUp&) = delete;
    EngineTimerSetUp& operator=(const EngineTimerSetUp&) = delete;
    ~EngineTimerSetUp() { Engine::reset(); }

    Engine& engine;
    Host& host;
};

// n timers set and fired within one frame.
void BM_PlainTimerFires(benchmark::State& state) {
    TimerSetUp set_up(state);
    std::vector<PlainTimer> timers(set_up.n);
    double now = 0.0;
    for (auto _ : state) {
        for (PlainTimer& timer : timers) {
            timer.due = now;
            timer.call = set_up.count();
        }
        now += kFrame;
        for (PlainTimer& timer : timers) {
            if (timer.due <= now) {
                timer.call();
                timer.due = std::numeric_limits<double>::infinity();
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainTimerFires)->Apply(sizes);

void BM_DelayedCallFires(benchmark::State& state) {
    EngineTimerSetUp set_up(state);
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocations.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < set_up.n; ++i) {
            set_up.host.schedule("tick", 0.0, set_up.count());
        }
        set_up.engine.step();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations_per_call"] = allocations_per(allocations, state, set_up.n);
}
BENCHMARK(BM_DelayedCallFires)->Apply(sizes);

// n timers that each fire every frame and stay set.
void BM_PlainRepeatingTimers(benchmark::State& state) {
    TimerSetUp set_up(state);
    double now = 0.0;
    std::vector<PlainTimer> timers(set_up.n, PlainTimer{kFrame, kFrame, set_up.count()});
    for (auto _ : state) {
        now += kFrame;
        for (PlainTimer& timer : timers) {
            if (timer.due <= now) {
                timer.call();
                timer.due += timer.interval;
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainRepeatingTimers)->Apply(sizes);

void BM_RepeatingCallFires(benchmark::State& state) {
    EngineTimerSetUp set_up(state);
    for (std::size_t i = 0; i < set_up.n; ++i) {
        set_up.host.schedule_repeating("tick", 0.0, 0.0, set_up.count());  // once a frame
    }
    set_up.engine.step();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = g_allocations.load(std::memory_order_relaxed);
        set_up.engine.step();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocations_per_call"] = allocations_per(allocations, state, set_up.n);
}
BENCHMARK(BM_RepeatingCallFires)->Apply(sizes);

// n timers far from due in a binary heap: a frame looks at the soonest only.
void BM_HeapTimersWaiting(benchmark::State& state) {
    TimerSetUp set_up(state);
    std::priority_queue<PlainTimer, std::vector<PlainTimer>, LaterTimerFirst> timers;
    for (std::size_t i = 0; i < set_up.n; ++i) {
        timers.push({1e9 + static_cast<double>(i), 0.0, set_up.count()});
    }
    double now = 0.0;
    for (auto _ : state) {
        now += kFrame;
        while (!timers.empty() && timers.top().due <= now) {
            timers.top().call();
            timers.pop();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeapTimersWaiting)->Apply(sizes);

/// Steps a frame at a time once the waiting work is set.
void step_while_waiting(EngineTimerSetUp& set_up) {
    set_up.engine.step();
    for (auto _ : set_up.state) {
        set_up.engine.step();
        benchmark::ClobberMemory();
    }
}

void BM_DelayedCallsWaiting(benchmark::State& state) {
    EngineTimerSetUp set_up(state);
    for (std::size_t i = 0; i < set_up.n; ++i) {
        set_up.host.schedule("later", 1e9, set_up.count());
    }
    step_while_waiting(set_up);
}
BENCHMARK(BM_DelayedCallsWaiting)->Apply(sizes);

void BM_SequencesWaiting(benchmark::State& state) {
    EngineTimerSetUp set_up(state);
    for (std::size_t i = 0; i < set_up.n; ++i) {
        set_up.host.start_sequence([]() -> Sequence { co_await wait::scaled_seconds(1e9); });
    }
    step_while_waiting(set_up);
}
BENCHMARK(BM_SequencesWaiting)->Apply(sizes);

}  // namespace
