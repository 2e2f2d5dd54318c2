// Drives the engine with random lifecycle operations (create, destroy, re-parent, copy, activate,
// schedule, cancel, sequences, scene loads, frames, resets), from the top and from inside every
// lifecycle moment, a delayed call, a sequence and a destructor, as adversarial game code would.
// After every top-level operation the world must hold together: what is listed is live, parents
// and children agree, handles resolve only to live things, components are live exactly when they
// should be, and game time is finite. Any sanitizer report, hang or broken invariant is a fault.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::fuzz {
namespace {

using engine::Component;
using engine::Engine;
using engine::EngineHost;
using engine::ObjectRef;
using engine::Ref;
using engine::SceneObject;
using engine::Sequence;

// Turns one input's bytes into a tree of nested engine operations. The entry point builds a world,
// then alternates run_operation and check_world until the bytes run out. Every operation can set
// off Probe's lifecycle methods, which read from the same bytes and call run_operation again
// through act(). All of them meet in g_run, so it has to be filled before the first world is built
// and outlive the last one. Probe is declared ahead because Run holds handles to it, while its own
// body needs run_operation.
class Probe;

/// What one input drives: its bytes, and every object and probe it has made, as handles.
struct Run {
    // Borrowed from the entry point's stack, so it is valid only during one input; has_bytes()
    // treats null as no bytes left.
    FuzzedDataProvider* bytes = nullptr;
    // Handles are added but not removed when their target dies, so later picks also land on dead
    // objects. Only a reset from the top, or a new input, empties the list.
    std::vector<ObjectRef> objects;
    std::vector<Ref<Probe>> probes;
    // Starts as a default-made operation, so a sequence may wait on a load that was never asked
    // for. It also stays set across a mid-input reset, which leaves an operation from the former
    // world to wait on.
    engine::LoadOperation last_load;
    // How many operations are running inside the top-level one, which itself runs at 0.
    int depth = 0;
};

// Global because lifecycle methods and destructors take no argument through which the run could be
// passed.
Run g_run;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool has_bytes() {
    return g_run.bytes != nullptr && g_run.bytes->remaining_bytes() > 0;
}

// Needs g_run.bytes to be set. Once the input is used up it gives 0, so an operation that began
// with the last byte still finishes, with zeros for its remaining choices.
std::uint8_t next_byte() {
    return g_run.bytes->ConsumeIntegral<std::uint8_t>();
}

// Null when nothing was ever made, and also when the handle drawn is to something dead, so every
// caller tests the result. An empty list takes no byte; the test also keeps the remainder from
// dividing by zero.
SceneObject* pick_object() {
    if (g_run.objects.empty()) {
        return nullptr;
    }
    return g_run.objects[next_byte() % g_run.objects.size()].get();
}

Probe* pick_probe();
void run_operation(Engine& engine);

/// Runs operations from the input at each of its moments.
class Probe : public Component {
  public:
    static constexpr std::string_view kTypeName = "Probe";

    // act() draws a byte of its own after this one: 4 then 9 runs an operation, 4 then 10 does
    // not. act() finds the engine through object(), so the owner must still be there while its
    // component is being destroyed.
    ~Probe() override {
        // Only a little: a destructor runs at the frame's end and at teardown.
        if (has_bytes() && g_run.depth < 2 && next_byte() % 4 == 0) {
            act();
        }
    }

    // Each round is one wait followed by one chance to act, so operations also start from inside a
    // resumed sequence. It ends on a selector of 5, or when the input is used up, which keeps it
    // from looping for ever on zeros.
    Sequence steps() {
        for (;;) {
            if (!has_bytes()) {
                co_return;
            }
            switch (next_byte() % 6) {
                case 0:
                    co_await engine::wait::next_frame();
                    break;
                case 1:
                    // Runs from -1.0 to about 14.9 seconds; bytes below 16 ask for a negative wait
                    // and 16 for exactly zero.
                    co_await engine::wait::scaled_seconds(next_byte() / 16.0 - 1.0);
                    break;
                case 2:
                    co_await engine::wait::real_seconds(next_byte() / 32.0);
                    break;
                case 3: {
                    const int frames = next_byte() % 4;
                    int seen = 0;
                    // The predicate keeps its own count and turns true on call frames + 1: with
                    // frames = 2 it sees 1, 2, then 3 and lets go. With frames = 0 the first call
                    // is enough.
                    co_await engine::wait::until(
                        [frames, seen]() mutable { return ++seen > frames; });
                    break;
                }
                case 4:
                    co_await engine::wait::for_load(g_run.last_load);
                    break;
                default:
                    co_return;
            }
            act();
        }
    }

  protected:
    void on_create() override { act(); }
    void on_enable() override { act(); }
    void on_start() override { act(); }
    void on_update() override { act(); }
    void on_disable() override { act(); }
    void on_destroy() override { act(); }

  private:
    void act() {
        // The order matters for what is read: with no input left, or at depth 3, no byte is taken.
        // Nesting therefore stops at three operations below the top-level one, which bounds
        // recursion such as a creation whose on_create creates again.
        if (!has_bytes() || g_run.depth >= 3 || next_byte() % 3 != 0) {
            return;
        }
        ++g_run.depth;
        run_operation(object().engine());
        --g_run.depth;
    }
};

Probe* pick_probe() {
    if (g_run.probes.empty()) {
        return nullptr;
    }
    return g_run.probes[next_byte() % g_run.probes.size()].get();
}

void build_scene(Engine& engine, int count) {
    for (int i = 0; i < count; ++i) {
        SceneObject& object = engine.create_object("Scene" + std::to_string(i));
        // Listed before the probe is added, so an operation run from the probe's first moments can
        // already pick this object.
        g_run.objects.emplace_back(object);
        g_run.probes.emplace_back(object.add_component<Probe>());
    }
}

/// Copying a tree into itself doubles it, so a few dozen bytes can ask for millions of objects:
/// work the engine does as asked, which shows no lifecycle case a smaller world lacks and would
/// pass for a hang. Past this many, copies are skipped (their bytes still read).
constexpr std::size_t kMostObjectsToCopyInto = 20'000;

// Draws an operation and then its arguments from the input, so the same bytes give a different
// world if a draw is added, dropped or moved. Kept findings depend on that order. Byte 43 gives
// operation 3, a re-parenting; 19 is the only value that reaches the default case.
void run_operation(Engine& engine) {
    const std::uint8_t op = next_byte() % 20;
    if (std::getenv("SORTIE_FUZZ_TRACE") != nullptr) {
        std::fprintf(stderr, "%*sop %d (objects %zu, in frame %d)\n", g_run.depth * 2, "", op,
                     g_run.objects.size(), engine.in_frame());
    }
    static const char* const kKeys[] = {"a", "b", "c"};
    switch (op) {
        case 0: {
            SceneObject& made =
                engine.create_object("Made", next_byte() % 2 ? pick_object() : nullptr);
            g_run.objects.emplace_back(made);
            break;
        }
        case 1:
            if (SceneObject* object = pick_object()) {
                engine.destroy(*object);
            }
            break;
        case 2:
            if (Probe* probe = pick_probe()) {
                engine.destroy(*probe);
            }
            break;
        case 3:
            if (SceneObject* object = pick_object()) {
                // Nothing keeps the parent from being the object itself or one of its descendants,
                // so the engine is asked for cycles too. A remainder of 0 asks for no parent,
                // making the object a root.
                SceneObject* parent = next_byte() % 3 ? pick_object() : nullptr;
                if (std::getenv("SORTIE_FUZZ_TRACE") != nullptr) {
                    std::fprintf(stderr, "%*sset_parent %s under %s\n", g_run.depth * 2, "",
                                 object->path().c_str(),
                                 parent != nullptr ? parent->path().c_str() : "-");
                }
                object->set_parent(parent, next_byte() % 2);
            }
            break;
        case 4:
            if (SceneObject* object = pick_object()) {
                SceneObject* parent = next_byte() % 2 ? pick_object() : nullptr;
                // Tested before the copy, so one copy can still carry the world past the limit:
                // 19,999 objects may nearly double. Only the copy's top object gets a handle;
                // probes inside the copy act by themselves but pick_probe() cannot draw them.
                if (engine.object_count() < kMostObjectsToCopyInto) {
                    g_run.objects.emplace_back(engine.instantiate(*object, parent));
                }
            }
            break;
        case 5:
            if (SceneObject* object = pick_object()) {
                g_run.probes.emplace_back(object->add_component<Probe>());
            }
            break;
        case 6:
            if (SceneObject* object = pick_object()) {
                const bool active = next_byte() % 2;
                if (std::getenv("SORTIE_FUZZ_TRACE") != nullptr) {
                    std::fprintf(stderr, "%*sset_active %s %d\n", g_run.depth * 2, "",
                                 object->path().c_str(), active);
                }
                object->set_active(active);
            }
            break;
        case 7:
            if (Probe* probe = pick_probe()) {
                probe->set_enabled(next_byte() % 2);
            }
            break;
        case 8:
            if (Probe* probe = pick_probe()) {
                // The callback holds the engine and not the probe, and reads its bytes when it
                // fires, not when it is scheduled. It keeps the same depth limit as act(), which
                // it bypasses.
                probe->schedule(kKeys[next_byte() % 3], next_byte() / 64.0, [&engine] {
                    if (has_bytes() && g_run.depth < 3) {
                        ++g_run.depth;
                        run_operation(engine);
                        --g_run.depth;
                    }
                });
            }
            break;
        case 9:
            if (Probe* probe = pick_probe()) {
                // The repeat interval runs from -0.5 to about 3.5 seconds: a byte of 32 gives zero
                // and anything lower a negative one.
                probe->schedule_repeating(kKeys[next_byte() % 3], next_byte() / 64.0,
                                          next_byte() / 64.0 - 0.5, [] {});
            }
            break;
        case 10:
            if (Probe* probe = pick_probe()) {
                if (next_byte() % 2) {
                    probe->cancel_scheduled(kKeys[next_byte() % 3]);
                } else {
                    probe->cancel_scheduled();
                }
            }
            break;
        case 11:
            if (Probe* probe = pick_probe()) {
                probe->start_sequence([probe] { return probe->steps(); });
            }
            break;
        case 12:
            if (Probe* probe = pick_probe()) {
                probe->stop_sequences();
            }
            break;
        case 13: {
            // A is asked for half the time, B and the unregistered name a quarter each. After a
            // mid-input reset only A is registered, so B is then an unknown name as well.
            const char* scene = next_byte() % 2 ? "A" : (next_byte() % 2 ? "B" : "Missing");
            if (next_byte() % 2) {
                engine.load_scene(scene);
            } else {
                g_run.last_load = engine.load_scene_in_background(scene);
            }
            break;
        }
        case 14:
            if (SceneObject* object = pick_object()) {
                object->keep_across_loads();
            }
            break;
        case 15:
            // Steps from 0 to just under 4 seconds. The call can come from inside a lifecycle
            // method, so a step within a step is tried here too.
            engine.step(next_byte() / 64.0);
            break;
        case 16:
            // Scales from 0, which stops scaled time, to just under 8.
            engine.set_time_scale(static_cast<float>(next_byte()) / 32.0f);
            break;
        case 17:
            // Destroys the root being visited or hangs a new child under it, so the world changes
            // while its roots are walked.
            for (SceneObject* root : engine.roots()) {
                if (next_byte() % 4 == 0) {
                    engine.destroy(*root);
                } else if (next_byte() % 4 == 0) {
                    g_run.objects.emplace_back(engine.create_object("Looped", root));
                }
                // Without this stop, the zeros read after the end of the input would destroy every
                // remaining root.
                if (!has_bytes()) {
                    break;
                }
            }
            break;
        case 18:
            (void)engine.find(next_byte() % 2 ? "Made" : "Scene0/Made");
            engine.for_each_object(next_byte() % 2, [](SceneObject& object) {
                if (has_bytes() && next_byte() % 8 == 0) {
                    object.engine().destroy(object);
                }
                return has_bytes();
            });
            break;
        default:
            if (Probe* probe = pick_probe()) {
                probe->object().engine().step();  // refused inside a frame
            }
            break;
    }
}

// Walks down from the roots with its own stack, so a deep tree cannot overflow the call stack.
// Called between top-level operations only, since the world may be half changed inside one.
void check_world(const Engine& engine) {
    std::size_t reached = 0;
    std::vector<const SceneObject*> pending;
    for (const SceneObject* root : engine.roots()) {
        if (root->parent() != nullptr) {
            broken("a root has a parent");
        }
        pending.push_back(root);
    }
    while (!pending.empty()) {
        const SceneObject* object = pending.back();
        pending.pop_back();
        ++reached;
        if (object->destroyed() || !engine.is_live(object->id())) {
            broken("a destroyed object is listed");
        }
        for (const SceneObject* child : object->children()) {
            // This also makes the walk finish: a loop reachable from a root would need some object
            // listed under two parents, and one of the two fails here.
            if (child->parent() != object) {
                broken("a child's parent is another object");
            }
            pending.push_back(child);
        }
    }
    // Catches what the walk cannot see. Objects parented in a ring, cut off from every root, leave
    // the count short; an object listed twice under its parent makes it too high.
    if (reached != engine.object_count()) {
        broken("the objects reached from the roots are not the objects alive");
    }
    for (const ObjectRef& ref : g_run.objects) {
        // Dead handles are expected and resolve to null; the fault is one that still resolves
        // after its object was destroyed.
        if (const SceneObject* object = ref.get(); object != nullptr && object->destroyed()) {
            broken("a handle resolves to a destroyed object");
        }
    }
    for (const Ref<Probe>& ref : g_run.probes) {
        const Probe* probe = ref.get();
        if (probe == nullptr) {
            continue;
        }
        if (probe->destroyed() || probe->object().destroyed()) {
            broken("a handle resolves to a destroyed component");
        }
        // One whose awakening waits for the next frame's start is not running yet.
        const bool should_run = probe->enabled() && probe->object().active_in_hierarchy() &&
                                !engine.awakening_held(*probe);
        if (probe->is_active_and_enabled() != should_run) {
            // Printed before broken(), which aborts and would leave no later chance to show the
            // tree.
            if (std::getenv("SORTIE_FUZZ_TRACE") != nullptr) {
                engine.for_each_object(true, [](SceneObject& object) {
                    std::fprintf(stderr, "  %s self %d in %d id %u\n", object.path().c_str(),
                                 object.active_self(), object.active_in_hierarchy(),
                                 object.id().index);
                    return true;
                });
                std::fprintf(stderr, "  failing one id %u\n", probe->object().id().index);
            }
            std::fprintf(stderr, "%s: enabled %d, active %d, live %d\n",
                         probe->object().path().c_str(), probe->enabled(),
                         probe->object().active_in_hierarchy(), probe->is_active_and_enabled());
            broken("a component is live when it should not be, or the other way round");
        }
    }
    const engine::Clock& clock = engine.clock();
    if (!std::isfinite(clock.scaled_now) || !std::isfinite(clock.real_now)) {
        broken("game time is not finite");
    }
}

}  // namespace
}  // namespace sortie::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sortie::fuzz;
    FuzzedDataProvider bytes(data, size);
    // Set up before the reset and the first scene, because probes made there already read from
    // g_run.
    g_run = Run{};
    g_run.bytes = &bytes;
    Engine* engine = &Engine::reset({.random_seed = 1,
                                     .background_load_frames = 1 + bytes.ConsumeIntegral<int>() % 3,
                                     .fixed_step = 1.0 / 60.0});
    EngineHost(*engine).logger().enable_memory(false);
    EngineHost(*engine).scenes().add("A", [](Engine& e) { build_scene(e, 2); });
    EngineHost(*engine).scenes().add("B", [](Engine& e) { build_scene(e, 1); });
    build_scene(*engine, 3);
    while (bytes.remaining_bytes() > 0) {
        // This byte only decides on a reset: 64 resets, 65 goes on, and the operation is drawn
        // from the next byte. Each round takes at least one byte, so the loop ends.
        if (next_byte() % 32 == 0) {
            // A reset from the top: a fresh world, whose handles the old ones never reach.
            const std::vector<ObjectRef> old_objects = g_run.objects;
            // Probes destroyed here may still act and add handles to g_run, which is why the check
            // below uses the copy taken beforehand.
            engine = &Engine::reset();
            EngineHost(*engine).logger().enable_memory(false);
            for (const ObjectRef& ref : old_objects) {
                if (ref) {
                    broken("a handle outlives its world's reset");
                }
            }
            // Dropped after the reset, so that later picks start from the new world's objects.
            g_run.objects.clear();
            g_run.probes.clear();
            EngineHost(*engine).scenes().add("A", [](Engine& e) { build_scene(e, 2); });
            build_scene(*engine, 2);
            continue;
        }
        run_operation(*engine);
        check_world(*engine);
    }
    // The world goes first, because probe destructors look at g_run. Clearing g_run afterwards
    // drops its pointer to the local bytes before they go out of scope.
    Engine::reset();
    g_run = Run{};
    return 0;
}
