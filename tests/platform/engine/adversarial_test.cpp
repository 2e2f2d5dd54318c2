// What adversarial game code does to the engine from inside its own moments: each case here once
// read freed memory, looped for ever or went wrong without a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/world/block_pool.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

// Matches any substring of a line, so a test quotes only the stable part of a message. An empty
// log gives false.
bool has_line(const std::vector<std::string>& lines, std::string_view part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// Runs what the test gives it at one of its moments.
struct Hook : Component {
    // The engine's log lines name a component by this, as in the expected "Hook cannot be added to
    // \"Host\"".
    static constexpr std::string_view kTypeName = "Hook";
    std::function<void(Hook&)> at_enable;
    std::function<void(Hook&)> at_start;
    std::function<void(Hook&)> at_update;
    std::function<void(Hook&)> at_disable;
    std::function<void(Hook&)> at_destroy;
    // Called from the destructor, so not at the destroy call but when the component is freed, at a
    // frame's end or as its engine goes. Whatever it captures by reference must still exist then.
    std::function<void(Hook&)> at_free;
    // The body runs before the members are torn down and while the object is still a Hook, so the
    // function may use its argument as a whole Hook.
    ~Hook() override {
        if (at_free) {
            at_free(*this);
        }
    }

  protected:
    void on_enable() override { run(at_enable); }
    void on_start() override { run(at_start); }
    void on_update() override { run(at_update); }
    void on_disable() override { run(at_disable); }
    void on_destroy() override { run(at_destroy); }

  private:
    // A test sets only the moments it cares about. Calling an empty std::function would throw
    // std::bad_function_call, so unset ones are skipped here.
    void run(const std::function<void(Hook&)>& hook) {
        if (hook) {
            hook(*this);
        }
    }
};

class AdversarialTest : public FreshEngineTest {};

// ---- Memory

enum class Moment { disable, destroy };
// Where the escaping sibling tries to go: root stands for a null parent, live_parent for an object
// that is not being destroyed.
enum class Refuge { root, live_parent };

struct EscapeCase {
    Moment moment;
    Refuge refuge;
};

class EscapeTest : public AdversarialTest, public ::testing::WithParamInterface<EscapeCase> {};

// A sibling re-parented out of a subtree that is going would be freed while still listed.
TEST_P(EscapeTest, AnObjectCannotBeMovedOutOfASubtreeBeingDestroyed) {
    SceneObject& refuge = engine().create_object("Refuge");
    SceneObject& doomed = engine().create_object("Doomed");
    // The hook sits on the first child and Sibling is made after it, so Sibling is the later child
    // when the hook's moment tries to move it.
    Hook& hook = engine().create_object("First", &doomed).add_component<Hook>();
    SceneObject& sibling = engine().create_object("Sibling", &doomed);
    SceneObject* destination = GetParam().refuge == Refuge::root ? nullptr : &refuge;
    // Captures locals by reference, which holds because destroy() below runs both moments while
    // this test's frame is alive. One lambda serves whichever moment the parameter picks.
    auto move_sibling = [&](Hook&) { sibling.set_parent(destination); };
    (GetParam().moment == Moment::disable ? hook.at_disable : hook.at_destroy) = move_sibling;
    const ObjectRef sibling_ref(sibling);
    engine().step();

    engine().destroy(doomed);
    // Checked before any frame has run: a handle goes null with the destroy call itself, though
    // the memory is released only at the frame's end.
    EXPECT_FALSE(sibling_ref);
    EXPECT_TRUE(has_line(log_lines(), "\"Doomed/Sibling\" cannot be moved"));
    engine().run_frames(2);
    // Between them these checks cover both refuges: a sibling that reached the root would be a
    // second root, and one that reached Refuge would be its child.
    EXPECT_EQ(engine().roots(), (std::vector<SceneObject*>{&refuge}));
    EXPECT_TRUE(refuge.children().empty());
    EXPECT_EQ(engine().find("Sibling"), nullptr);
    EXPECT_EQ(engine().object_count(), 1U);
}

// Both moments crossed with both destinations, four cases in all, since each pairing is a
// different move at a different stage of the destruction.
INSTANTIATE_TEST_SUITE_P(FromEitherMoment, EscapeTest,
                         ::testing::Values(EscapeCase{Moment::disable, Refuge::root},
                                           EscapeCase{Moment::disable, Refuge::live_parent},
                                           EscapeCase{Moment::destroy, Refuge::root},
                                           EscapeCase{Moment::destroy, Refuge::live_parent}));

TEST_F(AdversarialTest, NothingCanBeMadeOrMovedIntoASubtreeBeingDestroyed) {
    SceneObject& outsider = engine().create_object("Outsider");
    SceneObject& doomed = engine().create_object("Doomed");
    Hook& hook = engine().create_object("First", &doomed).add_component<Hook>();
    SceneObject& later = engine().create_object("Later", &doomed);
    // Tries both ways into the dying subtree: re-parenting a live object under Later, and making a
    // new object there. Outsider must stay a root, and Spawned must not be left in the count.
    hook.at_destroy = [&](Hook&) {
        outsider.set_parent(&later);
        (void)engine().create_object("Spawned", &later);
    };
    engine().destroy(doomed);
    engine().run_frames(2);
    EXPECT_EQ(engine().roots(), (std::vector<SceneObject*>{&outsider}));
    EXPECT_EQ(engine().object_count(), 1U);
}

enum class Ending { end_of_frame, reset };

class ReadsItsObject : public AdversarialTest, public ::testing::WithParamInterface<Ending> {};

// A destructor may read its object's name, path and transform, and its parent's, and even try to
// start a sequence (refused, with a line that names the path).
TEST_P(ReadsItsObject, AComponentsDestructorFindsItsObjectAndItsParentsWhole) {
    std::vector<std::string> seen;
    SceneObject& parent = engine().create_object("Parent");
    parent.transform().set_position({1, 2, 3});
    SceneObject& middle = engine().create_object("Middle", &parent);
    Hook& hook = engine().create_object("Leaf", &middle).add_component<Hook>();
    // The destructor runs inside the step or the reset below, so `seen` has to be declared before
    // either and outlive them.
    hook.at_free = [&seen](Hook& self) {
        seen.push_back(self.object().name() + " " + self.object().path() + " " +
                       std::to_string(self.transform().position().y));
        self.start_sequence([]() -> Sequence { co_return; });
    };
    engine().step();
    // Destroying Parent takes Middle and Leaf with it, and the step's end frees all three. The
    // reset frees the same chain as part of the whole world's teardown.
    if (GetParam() == Ending::end_of_frame) {
        engine().destroy(parent);
        engine().step();
    } else {
        Engine::reset();
    }
    // Leaf and Middle have no offset of their own, so Leaf's world y is Parent's 2, which
    // std::to_string writes with six decimals. A single entry also shows that the destructor ran
    // once.
    EXPECT_EQ(seen, (std::vector<std::string>{"Leaf Parent/Middle/Leaf 2.000000"}));
}

INSTANTIATE_TEST_SUITE_P(EitherWay, ReadsItsObject,
                         ::testing::Values(Ending::end_of_frame, Ending::reset));

// A destructor run at the end of a frame takes a component off a live object and then destroys
// the object: the component, freed later, still finds its object whole.
TEST_F(AdversarialTest, AComponentTakenOffByADestructorGoesNoLaterThanItsObject) {
    std::vector<std::string> seen;
    Hook& victim = engine().create_object("Victim").add_component<Hook>();
    victim.at_free = [&seen](Hook& self) { seen.push_back(self.object().name()); };
    Hook& first = engine().create_object("First").add_component<Hook>();
    // The object is fetched first, and the engine reached through it, because `victim` is already
    // on its way out by the second destroy. The order puts the component in line for freeing
    // before its object.
    first.at_free = [&victim](Hook&) {
        SceneObject& object = victim.object();
        object.engine().destroy(victim);
        object.engine().destroy(object);
    };
    engine().destroy(first);
    // First is freed at the end of the first frame, and its destructor destroys more at that
    // point. The second frame leaves room for whatever was put off.
    engine().run_frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"Victim"}));
    // destroy(first) took only the Hook, so the object named First lives on. The one that went is
    // Victim.
    EXPECT_EQ(engine().object_count(), 1U);
}

// Added to its object from the destructor of another of its components, as the object is freed,
// a component is refused; freed at the next frame's end, it finds no freed object (it hangs from
// the engine's nameless refused object).
TEST_F(AdversarialTest, AComponentAddedAsItsObjectIsFreedFindsNoFreedObject) {
    std::vector<std::string> seen;
    Hook& hook = engine().create_object("Host").add_component<Hook>();
    hook.at_free = [&seen](Hook& self) {
        // A refused add still returns a reference to a Hook, so game code that goes on to use the
        // result, as the next line does, has something to write to.
        Hook& late = self.object().add_component<Hook>();
        late.at_free = [&seen](Hook& refused) { seen.push_back(refused.object().name()); };
    };
    engine().destroy(hook.object());
    engine().run_frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{""}));
    EXPECT_TRUE(has_line(log_lines(), "Hook cannot be added to \"Host\""));
}

TEST_F(AdversarialTest, ACopyPlacedInsideItsOwnOriginalIsMadeOnce) {
    // The copy goes straight under the original in one pass and under the original's child in the
    // other, so its new parent is the copied object itself or a part of it.
    for (const bool leaf : {true, false}) {
        SceneObject& original = engine().create_object("Original");
        SceneObject* inside = &original;
        if (!leaf) {
            inside = &engine().create_object("Child", &original);
        }
        SceneObject& copy = engine().instantiate(original, inside);
        EXPECT_EQ(copy.parent(), inside);
        EXPECT_EQ(copy.child_count(), leaf ? 0U : 1U);
        // With a leaf there are Original and its copy, 2. With a child there are Original, Child,
        // the copy and the copy's Child, 4. A copy that took in itself as it grew would give more.
        EXPECT_EQ(engine().object_count(), leaf ? 2U : 4U);
        // The copy hangs below the original and goes with it, so the next pass counts from an
        // empty world.
        engine().destroy(original);
        engine().step();
    }
}

struct Alpha : Component {
    static constexpr std::string_view kTypeName = "Alpha";
};
struct Beta : Component {
    static constexpr std::string_view kTypeName = "Beta";
    // A value that is not zero, so that reading it back shows a Beta that was constructed and has
    // not been overwritten since.
    int marker = 7;
};

// Freed slots are handed out again newest first, so each round's makes take the very slots the
// round before freed: an old handle then differs from a new one only in its generation.
TEST_F(AdversarialTest, AHandleStaysNullWhileItsSlotIsReusedRoundAfterRound) {
    // Three ways for the same Beta to go: with its own object, with an object above it, or alone
    // while its object lives on.
    enum class Going { kObject, kParent, kComponentAlone };
    for (const Going going : {Going::kObject, Going::kParent, Going::kComponentAlone}) {
        SCOPED_TRACE(static_cast<int>(going));
        std::vector<ObjectRef> old_objects;
        std::vector<Ref<Beta>> old_components;
        for (int round = 0; round < 3; ++round) {
            SceneObject& parent = engine().create_object("Parent");
            SceneObject& child = engine().create_object("Child", &parent);
            Beta& beta = child.add_component<Beta>();
            const ObjectRef child_ref(child);
            const Ref<Beta> beta_ref(beta);
            // Handles from every earlier round are checked again, not just the last, so a
            // generation that came round to a former value within these rounds would show.
            for (const ObjectRef& old : old_objects) {
                EXPECT_EQ(old.get(), nullptr);
                EXPECT_NE(old, child_ref);
            }
            for (const Ref<Beta>& old : old_components) {
                EXPECT_EQ(old.get(), nullptr);
            }
            // Round 0 has no earlier handle. From then on the test checks its own premise: without
            // a reused slot, the null handles above would prove nothing about generations.
            if (round > 0) {
                EXPECT_EQ(old_components.back().id().index, beta_ref.id().index)
                    << "the slot was not reused, so this shows nothing";
            }
            switch (going) {
                case Going::kObject:
                    engine().destroy(child);
                    break;
                case Going::kParent:
                    engine().destroy(parent);
                    break;
                case Going::kComponentAlone:
                    engine().destroy(beta);
                    break;
            }
            EXPECT_EQ(beta_ref.get(), nullptr) << "stale at once, before the frame ends";
            // When only the component goes, its object must stay reachable, so the child's handle
            // is expected to be null only in the other two cases.
            if (going != Going::kComponentAlone) {
                EXPECT_FALSE(child_ref);
            }
            engine().step();
            // Each round must end with both objects freed, so that the next one reuses their
            // slots. kParent has no branch because Parent was freed by the step above and the
            // reference to it may no longer be touched.
            if (going == Going::kComponentAlone) {
                ASSERT_EQ(child_ref.get(), &child);
                EXPECT_TRUE(child.components().empty());
                engine().destroy(parent);
                engine().step();
            } else if (going == Going::kObject) {
                EXPECT_EQ(parent.child_count(), 0U);
                engine().destroy(parent);
                engine().step();
            }
            old_objects.push_back(child_ref);
            old_components.push_back(beta_ref);
        }
        EXPECT_EQ(engine().object_count(), 0U);
    }
}

TEST_F(AdversarialTest, AHandleNeverResolvesInAWorldThatDidNotIssueIt) {
    const Ref<Alpha> kept(engine().create_object("A").add_component<Alpha>());
    const ObjectRef kept_object(kept->object());
    // References into the old world dangle from here on, which is why the test keeps only handles
    // to it.
    Engine& fresh = Engine::reset();
    Beta& beta = fresh.create_object("B").add_component<Beta>();
    EXPECT_EQ(kept.get(), nullptr) << "a reset world's handle reads the next world's component";
    EXPECT_FALSE(kept_object);
    // A and B are made the same way in their two worlds, so a handle that compared slots alone
    // could take one for the other.
    EXPECT_FALSE(kept_object == ObjectRef(beta.object()));

    // A second engine's handles resolve in it, whichever engine is current.
    Engine second;
    const Ref<Beta> there(second.create_object("There").add_component<Beta>());
    // Both handles are to a Beta in a live engine, so their ids have to tell the engines apart as
    // well as the slots.
    EXPECT_NE(there.id(), Ref<Beta>(beta).id());
    ASSERT_NE(there.get(), nullptr);
    EXPECT_EQ(&there->object().engine(), &second);
    EXPECT_EQ(Ref<Beta>(beta).get(), &beta);
}

TEST_F(AdversarialTest, ASecondEnginesSequencesWaitOnItsOwnClock) {
    Engine second;
    int steps = 0;
    Hook& host = second.create_object("Host").add_component<Hook>();
    host.start_sequence([&steps]() -> Sequence {
        co_await wait::scaled_seconds(1.0);
        ++steps;
    });
    engine().run_for(5.0);  // the current engine's clock runs; the second's does not
    // One frame on the second engine's own clock after five seconds on the other. The wait must
    // still be pending, which the 0 below shows.
    second.step();
    EXPECT_EQ(steps, 0);
    second.run_for(1.0);
    EXPECT_EQ(steps, 1);
}

/// Says through the class-wide helpers which frame it is enabled and destroyed in.
struct Announcer : Component {
    static constexpr std::string_view kTypeName = "Announcer";
    ~Announcer() override { Log::info("gone at frame " + std::to_string(Time::frame())); }

  protected:
    void on_enable() override { Log::info("enabled at frame " + std::to_string(Time::frame())); }
};

TEST_F(AdversarialTest, ClassWideHelpersTalkToTheEngineRunningTheGameCode) {
    Engine& process = engine();
    process.run_frames(5);
    std::vector<std::string> second_lines;
    std::vector<const Engine*> seen;
    bool only_the_second_was_current = false;
    {
        Engine second;
        // Leaves the second engine at frame 2 while the process's engine is at 5, so the frame
        // number in each line tells which clock answered.
        second.run_frames(2);
        Hook& hook = second.create_object("Hook").add_component<Hook>();
        (void)hook.object().add_component<Announcer>();
        // Uses a class-wide clock, log and scene loader in turn. None is told which engine to use,
        // so each has to find the one whose step is running this update.
        hook.at_update = [&](Hook&) {
            seen.push_back(&Engine::current());
            Log::info("update at frame " + std::to_string(Time::frame()));
            SceneLoader::load("Nowhere");
        };
        second.step();
        // Copied out because the logger dies with the second engine at the end of this block.
        second_lines = second.logger().lines();
        only_the_second_was_current = seen == std::vector<const Engine*>{&second};
        // Empties the log just before the second engine goes, so anything found after the block
        // was written during its teardown.
        clear_log();
    }
    // Compared while the second engine lives: its address means nothing once it is gone.
    EXPECT_TRUE(only_the_second_was_current) << seen.size() << " engines were current";
    EXPECT_EQ(second_lines, (std::vector<std::string>{
                                "[info] enabled at frame 2", "[info] update at frame 3",
                                "[error] Scene \"Nowhere\" cannot be loaded: there is no scene "
                                "by that name"}));
    // The second engine's teardown spoke to itself, and the process's engine is current again.
    EXPECT_TRUE(log_lines().empty()) << log_lines().front();
    EXPECT_EQ(&Engine::current(), &process);
    EXPECT_EQ(Time::frame(), 5U);
}

TEST_F(AdversarialTest, DestroyingAnotherEnginesObjectIsRefused) {
    Engine second;
    SceneObject& theirs = second.create_object("Theirs");
    SceneObject& ours = engine().create_object("Ours");
    Alpha& their_component = theirs.add_component<Alpha>();
    // Three ways to reach across engines are tried: destroying an object, destroying a component,
    // and hanging one of our own objects under a foreign parent.
    engine().destroy(theirs);
    engine().destroy(their_component);
    ours.set_parent(&theirs);
    EXPECT_FALSE(theirs.destroyed());
    EXPECT_FALSE(their_component.destroyed());
    EXPECT_FALSE(ours.destroyed());
    EXPECT_EQ(ours.parent(), nullptr);
    EXPECT_TRUE(has_line(log_lines(), "Destroying refused: \"Theirs\" belongs to another engine"));
    // A frame is run after the refusals so that half-accepted work, had there been some, would
    // take effect before Ours is looked up.
    engine().step();
    EXPECT_EQ(engine().find("Ours"), &ours);
}

TEST_F(AdversarialTest, ABuilderThatRegistersItsOwnSceneAgainFinishesWithItsCaptures) {
    auto name = std::make_shared<std::string>("Built");
    // The builder registers another under its own name while it runs, then reads `name`. If the
    // replacement destroyed the running function object, that capture would already be gone.
    host().scenes().add("Scene", [name](Engine& e) {
        EngineHost(e).scenes().add("Scene", [](Engine&) {});
        (void)e.create_object(*name);
    });
    engine().load_scene("Scene");
    engine().step();
    EXPECT_NE(engine().find("Built"), nullptr);
}

/// Destroys itself and asks for a frame as it is made.
struct Restless : Component {
    static constexpr std::string_view kTypeName = "Restless";
    void on_create() override {
        object().engine().destroy(*this);
        object().engine().step();
    }
};

TEST_F(AdversarialTest, AFrameAskedForFromInsideAFrameIsRefused) {
    int updates = 0;
    Hook& hook = engine().create_object("Stepper").add_component<Hook>();
    // Tries every way of getting a frame or a new world from inside an update. All four calls must
    // return without doing it, or the component running this lambda could be freed under it.
    hook.at_update = [&](Hook&) {
        ++updates;
        engine().step();
        engine().run_for(1.0);
        engine().run_frames(2);
        Engine::reset();
    };
    engine().run_frames(3);
    // Three frames were asked for from outside, so three updates. A nested step, run_for or
    // run_frames that got through would add to the count.
    EXPECT_EQ(updates, 3);
    EXPECT_TRUE(has_line(log_lines(), "A frame was asked for from inside a frame"));
    EXPECT_TRUE(has_line(log_lines(), "Engine reset refused"));

    // Outside a frame too: a moment's caller holds the component a frame would free.
    clear_log();
    engine().create_object("Restless").add_component<Restless>();
    EXPECT_TRUE(has_line(log_lines(), "A frame was asked for from inside a frame"));

    // From a sequence: its first step runs inside the start call, its later ones in a frame.
    engine().destroy(hook.object());
    // Stepper logs the same refusal on every update. It has to be freed and the log cleared before
    // a line found below can be put down to the sequence.
    engine().step();
    clear_log();
    const std::uint64_t frame_before = engine().clock().frame;
    int asked = 0;
    Hook& sequencer = engine().create_object("Sequencer").add_component<Hook>();
    sequencer.at_start = [&asked](Hook& self) {
        self.start_sequence([&asked]() -> Sequence {
            for (;;) {
                ++asked;
                engine().step();
                co_await wait::next_frame();
            }
        });
    };
    engine().run_frames(3);
    // The first step runs inside on_start in the first of the three frames, and next_frame resumes
    // it once in each of the other two: 1 + 1 + 1.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(engine().clock().frame, frame_before + 3) << "no frame stepped from the sequence";
    EXPECT_TRUE(has_line(log_lines(), "A frame was asked for from inside a frame"));

    // Started from outside any frame, the first step still runs inside the sequence's start.
    clear_log();
    // No frame is running now, so only the guard around the sequence's first step can refuse the
    // engine's step. The frame number must not move.
    const std::uint64_t frame_outside = engine().clock().frame;
    sequencer.start_sequence([]() -> Sequence {
        engine().step();
        co_return;
    });
    EXPECT_EQ(engine().clock().frame, frame_outside);
    EXPECT_TRUE(has_line(log_lines(), "A frame was asked for from inside a frame"));
}

TEST_F(AdversarialTest, LoopsOverChildrenAndRootsMayMakeAndDestroy) {
    SceneObject& parent = engine().create_object("Parent");
    for (int i = 0; i < 3; ++i) {
        (void)engine().create_object("Child", &parent);
    }
    int visited = 0;
    // The loop must hold up while the list behind it grows by 64 and two of its members are
    // destroyed. It visits neither the new children nor the destroyed ones.
    for (SceneObject* child : parent.children()) {
        ++visited;
        for (int i = 0; i < 64; ++i) {  // enough to move the list's storage
            (void)engine().create_object("More", &parent);
        }
        // A second walk over the same list from inside the first. It destroys the two other
        // children named Child and leaves the one being visited.
        for (SceneObject* sibling : parent.children()) {
            if (sibling != child && sibling->name() == "Child") {
                engine().destroy(*sibling);
            }
        }
    }
    EXPECT_EQ(visited, 1) << "the others were destroyed before the loop reached them";
    int roots = 0;
    // Parent is the only root at the start. The 64 roots made in the body must not be visited, or
    // each visit would make 64 more and the loop would not end.
    for (SceneObject* root : engine().roots()) {
        ++roots;
        for (int i = 0; i < 64; ++i) {
            (void)engine().create_object("Root");
        }
        engine().destroy(*root);
    }
    EXPECT_EQ(roots, 1);
    engine().step();
    // Parent took its remaining Child and the 64 More with it, which leaves the 64 objects named
    // Root.
    EXPECT_EQ(engine().object_count(), 64U);
}

// Only a sequence whose maker the engine keeps alive can be started: a bare coroutine may read
// the captures of a lambda gone with its statement.
template <class Start>
concept StartsASequence = requires(Component& c, Start start) {
    // Only the validity of this call is tested, and nothing runs. It turns the rule about what can
    // be started into something the build checks.
    c.start_sequence(std::move(start));
};
inline constexpr auto kMaker = []() -> Sequence { co_return; };
static_assert(!StartsASequence<Sequence>);
// The positive case gives the negative one its meaning: it shows that the concept can be
// satisfied, so a bare Sequence is turned down for its type.
static_assert(StartsASequence<decltype(kMaker)>);

// A destructor run as the end of the frame frees an object may make another: that one must be
// whole and live on its own, never built where the freed one still lies.
TEST_F(AdversarialTest, AnObjectMadeAsAnotherIsFreedGetsASlotOfItsOwn) {
    for (const bool under_parent : {false, true}) {
        SCOPED_TRACE(under_parent);
        // Declared outside the rounds because the destructor's lambda fills it in by reference
        // during the step, after the lambda's own scope has closed.
        ObjectRef born;
        SceneObject* keeper = under_parent ? &engine().create_object("Keeper") : nullptr;
        for (int round = 0; round < 3; ++round) {
            SceneObject& going = engine().create_object("Going");
            going.set_tag("Doomed");
            // Runs during the step below, while Going is being freed. It makes an object with a
            // component of a kind Going also has, so both the object's slot and the Beta's block
            // are there to be wrongly taken.
            going.add_component<Hook>().at_free = [&](Hook&) {
                SceneObject& made = engine().create_object("Born", keeper);
                made.set_tag("Kept");
                made.add_component<Beta>();
                born = made;
            };
            going.add_component<Beta>();
            engine().destroy(going);
            engine().step();
            ASSERT_NE(born.get(), nullptr);
            EXPECT_EQ(born->name(), "Born");
            EXPECT_EQ(born->tag(), "Kept");
            ASSERT_NE(born->get_component<Beta>(), nullptr);
            // 7 is Beta's initial value. Another value would mean that the rest of the freeing had
            // written over the new component.
            EXPECT_EQ(born->get_component<Beta>()->marker, 7);
            // Lookup by tag must have dropped the freed object's tag and kept the new one's,
            // although both changed during the same freeing.
            EXPECT_EQ(engine().find_with_tag("Kept"), born.get());
            EXPECT_EQ(engine().find_with_tag("Doomed"), nullptr);
            // Clears the new object away, so that each round starts with freed slots and only the
            // keeper, if there is one, still alive.
            engine().destroy(*born);
            engine().step();
            EXPECT_FALSE(born);
        }
    }
}

#ifdef SORTIE_POISON_FREE_BLOCKS
TEST_F(AdversarialTest, AFreedObjectAndComponentInsideThePoolArePoisoned) {
    Alpha& alpha = engine().create_object("Pooled").add_component<Alpha>();
    // Addresses are taken while the objects live. Afterwards they are only handed to the
    // sanitizer's query, which does not read through them.
    const void* component = &alpha;
    const void* object = &alpha.object();
    engine().destroy(alpha.object());
    engine().step();
    EXPECT_TRUE(__asan_address_is_poisoned(component));
    EXPECT_TRUE(__asan_address_is_poisoned(object));
}

/// Rounds of objects with a Beta each, made and freed: enough that a freed block or slot would be
/// handed out again if nothing held it back.
void make_and_free_rounds(Engine& engine) {
    std::vector<SceneObject*> made;
    for (int round = 0; round < 3; ++round) {
        // Nothing to destroy in the first round. Each later one frees the 200 objects made before
        // it, so 400 come and go and the last 200 are still alive on return.
        for (SceneObject* object : made) {
            engine.destroy(*object);
        }
        engine.step();
        // The step above freed what these pointers point to, so they are dropped before new ones
        // are added.
        made.clear();
        for (int i = 0; i < 200; ++i) {
            made.push_back(&engine.create_object("Again"));
            made.back()->add_component<Beta>();
        }
        engine.step();
    }
}

// Without the pool's quarantine the next Beta would be made in the freed one's block, and a read
// through the stale pointer would pass unreported.
TEST_F(AdversarialTest, AStaleComponentPointerIsCaughtAfterMoreAreMadeAndFreed) {
    Beta& beta = engine().create_object("Pooled").add_component<Beta>();
    // Volatile, so that the compiler may not drop the read below, whose value is never used.
    const volatile int* stale = &beta.marker;
    engine().destroy(beta.object());
    engine().step();
    make_and_free_rounds(engine());
    // The read is made in a child process, which the sanitizer's report ends. The test's own
    // process goes on.
    EXPECT_DEATH((void)*stale, "use-after-poison");
}

// A freed object's memory waits, poisoned, behind many others before it is handed out again, so a
// stale pointer to it is still caught after more objects are made and freed.
TEST_F(AdversarialTest, AStaleObjectPointerIsCaughtAfterMoreAreMadeAndFreed) {
    const SceneObject* stale = &engine().create_object("Gone");
    const ObjectRef stale_ref(*stale);
    // Destroyed through the handle, since `stale` points to const. The raw pointer is kept only
    // for the read at the end.
    engine().destroy(*stale_ref);
    engine().step();
    make_and_free_rounds(engine());
    EXPECT_EQ(stale_ref.get(), nullptr);
    EXPECT_DEATH(
        {
            const volatile std::size_t length = stale->name().size();
            (void)length;
        },
        "use-after-poison");
}
#endif

// ---- Hangs

TEST_F(AdversarialTest, ACaptureThatReschedulesOnItsOwnerAsItDiesEndsDestroyAndCancel) {
    /// Schedules another of itself on its owner whenever its last copy dies.
    struct Again {
        Ref<Hook> owner;
        // Copies share one token, so a use count of 1 in the destructor marks the last copy of its
        // line. An Again built by the constructor gets a token of its own and starts a new line.
        std::shared_ptr<int> token = std::make_shared<int>(0);
        std::shared_ptr<int> deaths;
        Again(Ref<Hook> o, std::shared_ptr<int> d) : owner(o), deaths(std::move(d)) {}
        // Declaring the copy constructor leaves the type without a move constructor, so a move
        // becomes a copy too and every instance keeps its hold on the token.
        Again(const Again&) = default;
        Again& operator=(const Again&) = delete;
        ~Again() {
            if (token.use_count() == 1) {
                ++*deaths;
                // The chain ends only when the owner's handle is null. While the owner still
                // resolves, each death schedules a new call, so an engine that cancelled until
                // nothing was left would never finish.
                if (Hook* live = owner.get(); live != nullptr) {
                    live->schedule("again", 1.0, Again(owner, deaths));
                }
            }
        }
        void operator()() const {}
    };
    for (const bool by_destroy : {true, false}) {
        auto deaths = std::make_shared<int>(0);
        Hook& owner = engine().create_object("Owner").add_component<Hook>();
        owner.schedule("call", 1.0, Again(owner, deaths));
        *deaths = 0;
        if (by_destroy) {
            engine().destroy(owner.object());
            // The reference may still be used here: the owner is destroyed but is not freed until
            // the step below.
            EXPECT_FALSE(owner.is_scheduled());
        } else {
            owner.cancel_scheduled();
            EXPECT_TRUE(owner.is_scheduled()) << "scheduled after the cancel, so it stands";
            engine().destroy(owner.object());
        }
        engine().step();
        // A bound, not an exact count: what matters is that the line of deaths ends, not how many
        // copies the engine drops on the way.
        EXPECT_LE(*deaths, 3);
    }
}

/// Makes two more of itself as it is freed.
struct Breeder : Component {
    static constexpr std::string_view kTypeName = "Breeder";
    ~Breeder() override {
        // One freed leaves two, those leave four, then eight, so a teardown that went on until the
        // world was empty would never end.
        for (int i = 0; i < 2; ++i) {
            SceneObject& child = Engine::current().create_object("Breeder");
            child.add_component<Breeder>();
        }
    }
};

TEST_F(AdversarialTest, TeardownEndsWhenDestructorsKeepMakingObjects) {
    // The engine's own log goes with it, so the line is read from a stream that outlives it.
    std::ostringstream heard;
    // The stream is a local of the test and the engine gets only a pointer to it, so it must live
    // until the reset has finished.
    host().logger().attach_stream(&heard);
    engine().create_object("First").add_component<Breeder>();
    Engine::reset();
    EXPECT_NE(heard.str().find("Teardown gave up after "), std::string::npos) << heard.str();
}

TEST_F(AdversarialTest, AFrameTooShortForTheClockIsRefusedAndRunForReturns) {
    // Above zero, yet useless as a step: doubles near 1.0 are about 2.2e-16 apart, so adding 1e-17
    // changes nothing and a loop waiting for the clock would never end. In the log its six
    // decimals read 0.000000.
    Engine& tiny = Engine::reset({.fixed_step = 1e-17});
    EXPECT_TRUE(has_line(tiny.logger().lines(), "Frame length 0.000000 refused"));
    // Doubles near 1e15 are 0.125 apart. Were the clock to get there, a frame shorter than half of
    // that would no longer move it, and the run_for below could not finish.
    tiny.step(1e15);
    tiny.run_for(1.0);
    EXPECT_TRUE(std::isfinite(tiny.clock().real_now));
    EXPECT_TRUE(std::isfinite(tiny.clock().scaled_now));
}

/// Copies its own object when it first runs.
struct Copier : Component {
    static constexpr std::string_view kTypeName = "Copier";
    // The copy carries a Copier too, whose own first run makes another, so a frame that served
    // every new first run would not end.
    void on_start() override { (void)object().engine().instantiate(object(), nullptr); }
};

TEST_F(AdversarialTest, FirstRunsThatMakeMoreOfThemselvesEndTheFrame) {
    engine().create_object("Copier").add_component<Copier>();
    engine().step();
    EXPECT_TRUE(
        has_line(log_lines(), "Copier on \"Copier\" waits for the next frame's first runs"));
    // The count is compared across two frames rather than with a fixed number, so the test does
    // not depend on how many first runs a frame allows.
    const std::size_t after_one = engine().object_count();
    engine().step();
    EXPECT_GT(engine().object_count(), after_one) << "the rest get theirs in the next frame";
}

/// What the awakening cases see, across every copy.
struct AwakeningTally {
    int awakened = 0;
    int awakened_twice = 0;
    int updates = 0;
    int stepped_before_awakening = 0;
    // How many awakenings are running inside one another at this moment. `deepest` keeps the
    // highest value it has reached.
    int nesting = 0;
    int deepest = 0;
    /// Keeps a nesting without bound finite, so that it fails the test instead of the stack.
    int copies_left = 0;
};
// The engine makes the copies itself, so they cannot be handed a tally and reach it through this
// pointer. Awakener uses it unchecked, so it must be set before the first one is made.
AwakeningTally* g_tally = nullptr;

/// Content whose awakening makes copies: of its own object, or `copies` of `copy_of`.
struct Awakener : Component {
    static constexpr std::string_view kTypeName = "Awakener";
    // Null means the awakener's own object, so a plain Awakener copies itself.
    ObjectRef copy_of;
    std::int32_t copies = 1;
    // Not among the fields that describe() lists. A copy that started out with it true would have
    // its first awakening counted as a second one.
    bool awake = false;
    void describe(Fields& fields) override {
        fields("copy_of", copy_of);
        fields("copies", copies);
    }

  protected:
    void on_create() override {
        g_tally->awakened_twice += awake ? 1 : 0;
        awake = true;
        ++g_tally->awakened;
        // The nesting goes up before the copies are made and down after them. A copy awakened
        // inside instantiate() therefore counts one deeper, and one awakened later from the frame
        // starts again at 1.
        g_tally->deepest = std::max(g_tally->deepest, ++g_tally->nesting);
        for (int i = 0; i < copies && g_tally->copies_left > 0; ++i) {
            // Taken off before the copy is made, since the copy's own awakening may run inside the
            // call and must see the smaller budget.
            --g_tally->copies_left;
            (void)object().engine().instantiate(copy_of ? *copy_of : object(), nullptr);
        }
        --g_tally->nesting;
    }
    void on_update() override {
        ++g_tally->updates;
        // Counts any update that comes before on_create, which would mean that a held component
        // was stepped before its turn.
        g_tally->stepped_before_awakening += awake ? 0 : 1;
    }
};

/// A second kind, for content whose two kinds copy each other.
struct OtherAwakener : Awakener {
    // A kind name of its own makes it a separate component kind, while the awakening, the fields
    // and the counting stay those of Awakener.
    static constexpr std::string_view kTypeName = "OtherAwakener";
};

class AwakeningTest : public AdversarialTest {
  protected:
    void SetUp() override {
        AdversarialTest::SetUp();
        g_tally = &tally;
    }
    // The base goes first, so that component code run by its teardown still finds the tally. Only
    // then is the pointer cleared.
    void TearDown() override {
        AdversarialTest::TearDown();
        g_tally = nullptr;
    }
    /// Every awakener in the world not awake yet, each of which must be waiting for its turn.
    std::vector<Awakener*> asleep() const {
        std::vector<Awakener*> found;
        engine().for_each_object(true, [&](SceneObject& object) {
            for (Awakener* awakener : object.get_components<Awakener>()) {
                // Awakeners on inactive objects are left out, since only active ones are expected
                // to be waiting.
                if (!awakener->awake && object.active_in_hierarchy()) {
                    found.push_back(awakener);
                }
            }
            return true;
        });
        return found;
    }
    // Counts lines, not just their presence, so a test can tell one notice per burst from one for
    // each component held.
    static int lines_with(std::string_view part) {
        const auto lines = log_lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.find(part) != std::string::npos;
        }));
    }
    AwakeningTally tally;
};

struct NestCase {
    const char* name;
    bool two_kinds;
    const char* held_line;
    // GoogleTest finds this by argument lookup and prints the case by name instead of dumping the
    // bytes of its pointers.
    friend void PrintTo(const NestCase& nest, std::ostream* out) { *out << nest.name; }
};

class AwakeningNestTest : public AwakeningTest, public ::testing::WithParamInterface<NestCase> {};

TEST_P(AwakeningNestTest, CopiesMadeDeepInAwakeningsWaitForTheNextFrameAndWakeOnce) {
    // More than the test needs. Each burst of 16 awakenings makes 16 copies, the last of them
    // held, so the first burst and the three frames use 64 and leave 36.
    tally.copies_left = 100;
    if (GetParam().two_kinds) {
        SceneObject& ping = engine().create_template("Ping");
        SceneObject& pong = engine().create_template("Pong");
        // The two templates name each other, so odd awakenings are Ping and even ones Pong. The
        // 16th is a Pong whose copy, a Ping, is the one held, which is why the expected line names
        // Ping.
        ping.add_component<Awakener>().copy_of = ObjectRef(pong);
        pong.add_component<OtherAwakener>().copy_of = ObjectRef(ping);
        (void)engine().instantiate(ping, nullptr);
    } else {
        engine().create_object("Copier").add_component<Awakener>();
    }
    constexpr std::string_view kWaits = "waits for the next frame's awakening";
    EXPECT_EQ(tally.deepest, 16);
    EXPECT_EQ(tally.awakened, 16);
    EXPECT_EQ(lines_with(kWaits), 1);
    EXPECT_TRUE(has_line(log_lines(), GetParam().held_line))
        << ::testing::PrintToString(log_lines());
    for (int frame = 1; frame <= 3; ++frame) {
        // An assertion that stops the test, because the next line takes the front of the list.
        ASSERT_EQ(asleep().size(), 1U) << "frame " << frame;
        EXPECT_TRUE(engine().awakening_held(*asleep().front()));
        engine().step();
        // 32, 48 and 64 after the three frames. The held component starts again at depth 1, so
        // each frame gets a full burst of 16 and leaves one more waiting.
        EXPECT_EQ(tally.awakened, 16 * (frame + 1)) << "the one held and its copies, to the bound";
        EXPECT_EQ(lines_with(kWaits), frame + 1);
    }
    EXPECT_EQ(tally.deepest, 16);
    EXPECT_EQ(tally.awakened_twice, 0);
    EXPECT_EQ(tally.stepped_before_awakening, 0);
    // Without updates the zero above would say nothing about the order of awakening and stepping.
    EXPECT_GT(tally.updates, 0);

    // One destroyed while it waits is skipped, and nothing else is woken in its place.
    ASSERT_EQ(asleep().size(), 1U);
    // The copy budget still has 36 left, so if the count stands still from here it is because the
    // waiting component is gone, not because copying ran out.
    engine().destroy(asleep().front()->object());
    const int awakened = tally.awakened;
    engine().run_frames(2);
    EXPECT_EQ(tally.awakened, awakened);
    EXPECT_EQ(tally.awakened_twice, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Content, AwakeningNestTest,
    ::testing::Values(
        NestCase{"CopyingItsOwnObject", false,
                 "Awakener on \"Copier\" waits for the next frame's awakening: components made "
                 "by awakenings went 16 awakenings deep"},
        NestCase{"TwoKindsCopyingEachOther", true,
                 "Awakener on \"Ping\" waits for the next frame's awakening: components made "
                 "by awakenings went 16 awakenings deep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AwakeningTest, ManyCopiesMadeInOneAwakeningWaitPastTheCountAndWakeAtTheFrameStart) {
    tally.copies_left = 5000;
    SceneObject& item = engine().create_template("Item");
    // The items make no copies of their own, so the nesting stays shallow and only the count
    // within one awakening can reach its limit.
    item.add_component<Awakener>().copies = 0;
    SceneObject& generator = engine().create_template("Generator");
    auto& making = generator.add_component<Awakener>();
    making.copy_of = ObjectRef(item);
    making.copies = 5000;
    (void)engine().instantiate(generator, nullptr);
    // The generator itself and the first 4096 items. The other 904 are made but wait.
    EXPECT_EQ(tally.awakened, 1 + 4096);
    EXPECT_EQ(asleep().size(), 5000U - 4096U);
    EXPECT_EQ(lines_with("Awakener on \"Item\" waits for the next frame's awakening: awakenings "
                         "made more than 4096 components in one awakening"),
              1);
    engine().step();
    EXPECT_EQ(tally.awakened, 1 + 5000);
    // The generator and all 5000 items step exactly once, including the 904 that were awakened at
    // the start of this same frame.
    EXPECT_EQ(tally.updates, 1 + 5000) << "those woken at the frame's start step in that frame";
    EXPECT_TRUE(asleep().empty());
    EXPECT_EQ(tally.awakened_twice, 0);
    EXPECT_EQ(tally.stepped_before_awakening, 0);
}

// ---- Silent misbehaviour

TEST_F(AdversarialTest, OneRuleForTimesInCallsAndWaits) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    Hook& host = engine().create_object("Host").add_component<Hook>();
    int calls = 0;
    // A negative interval is refused outright, unlike a negative delay, which counts as zero.
    host.schedule_repeating("backwards", 0.0, -1.0, [&calls] { ++calls; });
    EXPECT_TRUE(has_line(log_lines(), "repeating call \"backwards\" refused"));
    for (const double bad : {kNan, kInfinity, -kInfinity}) {
        // Cleared before each attempt, so a line found afterwards belongs to this call and this
        // value.
        clear_log();
        host.schedule("bad", bad, [&calls] { ++calls; });
        EXPECT_TRUE(has_line(log_lines(), "delayed call \"bad\" refused")) << bad;
        clear_log();
        bool went_on = false;
        host.start_sequence([bad, &went_on]() -> Sequence {
            co_await wait::scaled_seconds(bad);
            went_on = true;
        });
        host.start_sequence([bad, &went_on]() -> Sequence {
            co_await wait::real_seconds(bad);
            went_on = true;
        });
        engine().run_frames(2);
        // A wait that cannot be timed must not count as over: the code after it never runs, for
        // the scaled wait or the real one.
        EXPECT_FALSE(went_on) << bad;
        EXPECT_TRUE(has_line(log_lines(), "a sequence wait of")) << bad;
    }
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(host.is_scheduled());

    // Calls go on while the object is hidden; sequences end.
    int ticks = 0;
    int sequence_ticks = 0;
    // A zero delay with a zero interval fires once a frame, not endlessly within one, hence 3
    // ticks in three frames.
    host.schedule_repeating("tick", 0.0, 0.0, [&ticks] { ++ticks; });
    host.start_sequence([&sequence_ticks]() -> Sequence {
        for (;;) {
            ++sequence_ticks;
            co_await wait::next_frame();
        }
    });
    host.object().set_active(false);
    engine().run_frames(3);
    EXPECT_EQ(ticks, 3);
    // The one tick is the step run inside start_sequence. Hiding the object ended the sequence
    // before next_frame could resume it.
    EXPECT_EQ(sequence_ticks, 1);
}

TEST_F(AdversarialTest, ANegativeTimeCountsAsZeroInCallsAndWaits) {
    using Frames = std::vector<std::uint64_t>;
    using Start = std::function<void(Hook&, double, Frames&)>;
    // Asks for the current engine at each call, because the engine is replaced between runs and a
    // kept reference would go stale.
    const auto note = [](Frames& ran) { ran.push_back(Engine::current().clock().frame); };
    // Builds a starter for either kind of wait. The wait is made twice in a row so that a
    // difference carried from one wait into the next shows up too.
    const auto waits_twice = [note](auto wait_for) -> Start {
        return [note, wait_for](Hook& host, double t, Frames& ran) {
            // The callable and the time are captured by value since the sequence outlasts this
            // call. Only the list of frames is shared, and it lives in the loop below.
            host.start_sequence([note, wait_for, t, &ran]() -> Sequence {
                for (int i = 0; i < 2; ++i) {
                    co_await wait_for(t);
                    note(ran);
                }
            });
        };
    };
    struct Case {
        std::string_view work;
        Start start;
    };
    const Case cases[] = {
        {"delayed call",
         [note](Hook& host, double t, Frames& ran) {
             host.schedule("call", t, [note, &ran] { note(ran); });
         }},
        {"repeating call",
         [note](Hook& host, double t, Frames& ran) {
             host.schedule_repeating("call", t, 1.0, [note, &ran] { note(ran); });
         }},
        {"scaled wait", waits_twice([](double t) { return wait::scaled_seconds(t); })},
        {"real wait", waits_twice([](double t) { return wait::real_seconds(t); })},
    };
    for (const Case& c : cases) {
        Frames at_zero;
        Frames at_negative;
        for (const auto& [t, ran] :
             {std::pair<double, Frames*>{0.0, &at_zero}, {-5.0, &at_negative}}) {
            // Each run starts in a new engine, so its frame numbers begin at the same point and
            // the two lists can be compared. It also does away with the previous run's calls.
            Engine::reset();
            c.start(engine().create_object("Host").add_component<Hook>(), t, *ran);
            engine().run_for(3.0);
            EXPECT_FALSE(has_line(log_lines(), "[error]")) << c.work << " of " << t;
        }
        // Two empty lists would be equal, so the work must be seen to have run at zero first.
        EXPECT_FALSE(at_zero.empty()) << c.work;
        EXPECT_EQ(at_negative, at_zero) << c.work;
    }
}

TEST_F(AdversarialTest, AbsurdTimesAreRefusedAndGameTimeStaysFinite) {
    engine().set_time_scale(FLT_MAX);
    EXPECT_TRUE(has_line(log_lines(), "Time scale"));
    EXPECT_EQ(engine().clock().scale, 1.0f);
    // The highest scale accepted, paired with the longest frame below, gives the largest step that
    // game time can take. That is the case in which it must stay finite.
    engine().set_time_scale(kHighestTimeScale);
    for (const double frame : {1e300, 1e20, DBL_MAX}) {
        clear_log();
        engine().step(frame);
        EXPECT_TRUE(has_line(log_lines(), "refused: it may last at most")) << frame;
        // A refused length does not cancel the frame: it runs with the longest one allowed, and
        // the clock shows that value.
        EXPECT_EQ(engine().clock().real_delta, static_cast<float>(kLongestFrame));
    }
    EXPECT_TRUE(std::isfinite(engine().clock().scaled_now));
    EXPECT_TRUE(std::isfinite(engine().clock().scaled_delta));
}

TEST_F(AdversarialTest, ShownAgainFromOnDisableEveryComponentIsLive) {
    SceneObject& object = engine().create_object("Object");
    Hook& first = object.add_component<Hook>();
    Hook& second = object.add_component<Hook>();
    Hook& third = object.add_component<Hook>();
    // Shows the object again while set_active(false) is still switching its components off, so the
    // showing is nested inside the hiding. As the later request it wins, for the components the
    // hiding had not reached as well.
    first.at_disable = [](Hook& self) { self.object().set_active(true); };
    engine().step();
    object.set_active(false);
    EXPECT_TRUE(object.active_in_hierarchy());
    EXPECT_TRUE(first.is_active_and_enabled());
    EXPECT_TRUE(second.is_active_and_enabled());
    EXPECT_TRUE(third.is_active_and_enabled());
}

// Hiding a child from the on_disable of its parent, while the parent is being hidden, still
// switches the child's components off.
TEST_F(AdversarialTest, AChildHiddenFromItsParentsOnDisableGoesDormant) {
    SceneObject& parent = engine().create_object("Parent");
    Hook& child = engine().create_object("Child", &parent).add_component<Hook>();
    parent.add_component<Hook>().at_disable = [&child](Hook&) { child.object().set_active(false); };
    engine().step();
    parent.set_active(false);
    EXPECT_FALSE(child.is_active_and_enabled());
    parent.set_active(true);
    // The child's own flag was cleared by the hook, so showing the parent is not enough. The child
    // has to be shown itself before its component is live.
    child.object().set_active(true);
    EXPECT_TRUE(child.is_active_and_enabled());
}

// Destroyed from its parent's on_disable while the parent is being hidden, a component whose own
// on_disable shows the parent again is not switched back on: it would be stepped once freed.
TEST_F(AdversarialTest, AComponentShownAgainAsItIsDestroyedStaysOff) {
    SceneObject& parent = engine().create_object("Parent");
    Hook& child = engine().create_object("Child", &parent).add_component<Hook>();
    int child_updates = 0;
    child.at_update = [&child_updates](Hook&) { ++child_updates; };
    child.at_disable = [&parent](Hook&) { parent.set_active(true); };
    // Captured as a handle because this hook may run again once the child's component is gone. The
    // null check then makes it do nothing.
    parent.add_component<Hook>().at_disable = [child = Ref<Hook>(child)](Hook& self) {
        if (Hook* live = child.get(); live != nullptr) {
            self.object().engine().destroy(*live);
        }
    };
    engine().step();
    parent.set_active(false);
    engine().run_frames(2);
    EXPECT_TRUE(parent.active_in_hierarchy());
    // The single update comes from the step before the hiding. The two frames after the destroy
    // must add none.
    EXPECT_EQ(child_updates, 1);
    // Only the component was destroyed, so the child object is still there to be asked, with an
    // empty list.
    EXPECT_EQ(parent.child(0)->components().size(), 0U);
}

// Moved out of a tree while the tree is being shown, from the on_enable of a component in it, an
// object the walk had not reached yet still gets its components switched on.
TEST_F(AdversarialTest, AnObjectMovedOutOfATreeBeingShownStillStarts) {
    SceneObject& parent = engine().create_object("Parent");
    parent.set_active(false);
    Hook& first = engine().create_object("First", &parent).add_component<Hook>();
    Hook& moved = engine().create_object("Moved", &parent).add_component<Hook>();
    first.at_enable = [&moved](Hook&) { moved.object().set_parent(nullptr); };
    parent.set_active(true);
    EXPECT_EQ(moved.object().parent(), nullptr);
    EXPECT_TRUE(moved.is_active_and_enabled());
}

// Switched off or on from the on_disable of its parent while the parent is being hidden, then
// moved out of the tree before the walk reaches it, a component is live exactly when it is
// enabled on an object active in the hierarchy.
TEST_F(AdversarialTest, AComponentSwitchedThenMovedOutOfATreeBeingHiddenKeepsItsOwnState) {
    for (const bool enable : {false, true}) {
        SCOPED_TRACE(enable ? "switched on" : "switched off");
        // Frees what the previous pass destroyed at its end, before new objects are made.
        engine().step();
        SceneObject& parent = engine().create_object("Parent");
        Hook& moved = engine().create_object("Moved", &parent).add_component<Hook>();
        // Starts in the opposite state, so the set_enabled in the hook is a real change and not a
        // repeat.
        moved.set_enabled(!enable);
        parent.add_component<Hook>().at_disable = [&moved, enable](Hook&) {
            moved.set_enabled(enable);
            moved.object().set_parent(nullptr);
        };
        engine().step();
        parent.set_active(false);
        EXPECT_EQ(moved.object().parent(), nullptr);
        EXPECT_TRUE(moved.object().active_in_hierarchy());
        // Out of the tree the object is active again, so being live depends on the component's own
        // switch alone.
        EXPECT_EQ(moved.is_active_and_enabled(), enable);
        engine().destroy(parent);
        engine().destroy(moved.object());
    }
}

TEST_F(AdversarialTest, KeepingADestroyedChildKeepsNothing) {
    host().scenes().add("Next", [](Engine&) {});
    SceneObject& root = engine().create_object("Root");
    SceneObject& child = engine().create_object("Child", &root);
    engine().destroy(child);
    // Root is what the next line checks because a child is kept through the root of its tree.
    // Coming from a destroyed child, the request must not reach Root.
    child.keep_across_loads();
    EXPECT_FALSE(root.kept_across_loads());
    engine().load_scene("Next");
    engine().step();
    // Root was not kept and went with the scene change, and the scene Next builds nothing.
    EXPECT_EQ(engine().object_count(), 0U);
}

TEST_F(AdversarialTest, AVisitorThatDestroysAndLooksUpRootsMissesNone) {
    for (const char* name : {"A", "B", "C", "D"}) {
        (void)engine().create_object(name);
    }
    std::string visited;
    engine().for_each_object(false, [&](SceneObject& object) {
        visited += object.name();
        // The destroy changes the list of roots in mid-visit, and the two lookups read it again at
        // once. A walk by position over a list that closed up would go from A straight to C.
        if (object.name() == "A") {
            engine().destroy(object);
            (void)engine().roots().size();
            (void)engine().find("D/Nothing");
        }
        return true;
    });
    EXPECT_EQ(visited, "ABCD");
}

TEST_F(AdversarialTest, ACallScheduledWhileBeingDestroyedDiesWithItsOwner) {
    for (const bool whole_object : {true, false}) {
        auto capture = std::make_shared<int>(0);
        Hook& hook = engine().create_object("Host").add_component<Hook>();
        // Runs while the owner is being destroyed. The call and the sequence made here each hold a
        // copy of `capture`, as does this lambda, and all must go when the owner is freed.
        hook.at_disable = [capture](Hook& self) {
            // A hundred seconds cannot pass in the two frames below, so the call's capture can
            // only have been released with its owner, not by the call firing.
            self.schedule("late", 100.0, [capture] {});
            self.start_sequence([capture]() -> Sequence { co_await wait::next_frame(); });
        };
        engine().step();
        if (whole_object) {
            engine().destroy(hook.object());
        } else {
            engine().destroy(hook);
        }
        engine().run_frames(2);
        // 1 is the test's own pointer, the only one left once the hook, its call and its sequence
        // have let go.
        EXPECT_EQ(capture.use_count(), 1) << "held on by a call of a destroyed owner";
    }
}

TEST_F(AdversarialTest, EveryLoadEndsDoneOrFailed) {
    host().scenes().add("Good", [](Engine& e) { (void)e.create_object("Good"); });
    host().scenes().add("Throws", [](Engine& e) {
        (void)e.create_object("Half");
        throw std::runtime_error("broken");
    });

    const LoadOperation unknown = engine().load_scene_in_background("Nowhere");
    EXPECT_TRUE(unknown.failed());
    EXPECT_FALSE(LoadOperation{}.is_done());
    // An operation that stands for no load counts as ended though not as done, so code that loops
    // until ended() does not hang on it.
    EXPECT_TRUE(LoadOperation{}.ended());

    const LoadOperation superseded = engine().load_scene_in_background("Good");
    bool waiter_went_on = false;
    Hook& host = engine().create_object("Host").add_component<Hook>();
    // The sequence waiting on the load belongs to this host, which would otherwise go with the
    // scene the load replaces.
    host.object().keep_across_loads();
    host.start_sequence([superseded, &waiter_went_on]() -> Sequence {
        co_await wait::for_load(superseded);
        waiter_went_on = true;
    });
    const LoadOperation broken = engine().load_scene_in_background("Throws");
    // Failed as soon as a second load is asked for, with no frame between: one background load
    // takes the place of another.
    EXPECT_TRUE(superseded.failed());
    engine().run_frames(4);
    // The awaited load failed, and the wait still ended. Code after wait::for_load has to ask
    // whether the load was done.
    EXPECT_TRUE(waiter_went_on);
    EXPECT_TRUE(broken.failed());
    EXPECT_FALSE(broken.is_done());
    // Half was made before the builder threw, so a failed build also takes away what it had
    // already made.
    EXPECT_EQ(engine().find("Half"), nullptr);
    EXPECT_EQ(engine().active_scene_name(), "");
    EXPECT_TRUE(has_line(log_lines(), "Scene \"Throws\" failed to build: broken"));

    // What the old scene's on_destroy makes goes with it.
    engine().create_object("Old").add_component<Hook>().at_destroy = [](Hook& self) {
        (void)self.object().engine().create_object("Spawned");
    };
    const LoadOperation good = engine().load_scene_in_background("Good");
    engine().run_frames(4);
    EXPECT_TRUE(good.is_done());
    EXPECT_EQ(engine().find("Spawned"), nullptr);
    EXPECT_NE(engine().find("Good"), nullptr);
    EXPECT_EQ(engine().active_scene_name(), "Good");
}

TEST_F(AdversarialTest, ResetEndsEveryComponentAsASceneChangeDoes) {
    std::vector<std::string> heard;
    Hook& hook = engine().create_object("Host").add_component<Hook>();
    hook.at_disable = [&heard](Hook&) { heard.emplace_back("disable"); };
    hook.at_destroy = [&heard](Hook&) { heard.emplace_back("destroy"); };
    engine().step();
    Engine::reset();
    // Each moment once and in this order. The reset runs them itself, since the test calls no
    // destroy().
    EXPECT_EQ(heard, (std::vector<std::string>{"disable", "destroy"}));
}

TEST_F(AdversarialTest, ADestructorRunByTheEnginesEndReachesThatEngine) {
    struct Reaches {
        std::shared_ptr<std::uint32_t> world;
        ~Reaches() {
            if (world) {
                *world = Engine::current().world().serial();
                Log::info("builder gone");
            }
        }
    };
    auto reached = std::make_shared<std::uint32_t>(0);
    auto holder = std::make_shared<Reaches>(Reaches{reached});
    host().scenes().add("Scene", [holder](Engine&) {});
    // Leaves the registered builder's capture as the owner, so the destructor under test runs when
    // the engine lets go of its scenes.
    holder.reset();
    // Read before the reset, after which engine() is the new engine with another world.
    const std::uint32_t old_world = engine().world().serial();
    Engine::reset();
    EXPECT_EQ(*reached, old_world);
}

TEST_F(AdversarialTest, WorkForAGoneEngineIsRefusedNotLostUnseen) {
    // Holding the inbox does not keep its engine alive, as a worker thread's copy would not. It
    // only lets the test post after the engine is gone.
    const std::shared_ptr<MainThreadInbox> kept = engine().main_thread();
    auto capture = std::make_shared<int>(0);
    bool ran = false;
    EXPECT_TRUE(kept->post([capture, &ran] { ran = true; }));
    Engine& fresh = Engine::reset();
    EXPECT_FALSE(ran);
    // The work that was still waiting is destroyed without being run, and its captures are
    // released with it.
    EXPECT_EQ(capture.use_count(), 1) << "dropped when its engine went";
    // The return value is how the poster learns that the work was not taken. The step below shows
    // that it did not reach the next engine either.
    EXPECT_FALSE(kept->post([&ran] { ran = true; }));
    fresh.step();
    EXPECT_FALSE(ran);
}

// ---- Depth and breadth

// Every walk up or down a tree goes without recursion: a chain this deep overflowed the stack.
TEST_F(AdversarialTest, AHundredThousandDeepChainLivesAndGoes) {
    constexpr int kDepth = 100'000;
    SceneObject& root = engine().create_object("Root");
    root.transform().set_position({1, 0, 0});
    SceneObject* leaf = &root;
    for (int i = 0; i < kDepth; ++i) {
        leaf = &engine().create_object("Link", leaf);
        // Each link is one unit further along z than its parent, so the leaf's world z is the
        // number of links. 100,000 is exact in a float, so it can be compared for equality.
        leaf->transform().set_local_position({0, 0, 1});
    }
    Hook& hook = leaf->add_component<Hook>();
    EXPECT_EQ(leaf->transform().position().x, 1.0f);
    EXPECT_EQ(leaf->transform().position().z, static_cast<float>(kDepth));
    EXPECT_EQ(root.get_component_in_children<Hook>(), &hook);
    EXPECT_EQ(engine().find_object_of_type<Hook>(), &hook);
    root.set_active(false);
    EXPECT_FALSE(hook.is_active_and_enabled());
    root.set_active(true);
    EXPECT_TRUE(hook.is_active_and_enabled());
    // The leaf's position was read above and may have been kept, so moving the root has to reach a
    // value 100,000 links down.
    root.transform().set_position({2, 0, 0});
    EXPECT_EQ(leaf->transform().position().x, 2.0f) << "a kept world position went stale";
    engine().destroy(root);
    engine().step();
    EXPECT_EQ(engine().object_count(), 0U);
    for (int i = 0; i < kDepth; ++i) {
        // Builds a second chain for the reset to take down, the first having gone through
        // destroy(). `leaf` points to a freed object at the start, so the first link must not use
        // it as a parent.
        leaf = &engine().create_object("Link", i == 0 ? nullptr : leaf);
    }
    (void)engine().instantiate(*leaf->parent(), nullptr);
    Engine::reset();
}

/// Counts the contacts its object hears.
struct Toucher : Component {
    static constexpr std::string_view kTypeName = "Toucher";
    int contacts = 0;
    void on_contact(const Contact& /*contact*/) override { ++contacts; }
};

// Enough colliders for the grid: a row where each touches its neighbours only, and some that can
// touch nothing at all.
TEST_F(AdversarialTest, ContactsFromTheGridAreThoseOfEveryPair) {
    constexpr int kRow = 64;
    std::vector<Toucher*> row;
    for (int i = 0; i < kRow; ++i) {
        SceneObject& object = engine().create_object("Row");
        // Radii of 0.5 touch within a distance of 1.0. Neighbours are 0.9 apart and touch, while
        // those two places apart are at 1.8 and do not.
        object.transform().set_position({0.9f * static_cast<float>(i), 0, 0});
        object.add_component<Collider>().radius = 0.5f;
        row.push_back(&object.add_component<Toucher>());
    }
    // None of these can be turned into a grid cell directly, as converting a float to an integer
    // type that cannot hold it is undefined behaviour. They must be set apart without losing the
    // row's contacts.
    for (const float far :
         {1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SceneObject& object = engine().create_object("Far");
        object.transform().set_position({far, 0, 0});
        object.add_component<Collider>();
        row.push_back(&object.add_component<Toucher>());
    }
    engine().step();
    for (int i = 0; i < kRow; ++i) {
        // The two ends have one neighbour each, the others two.
        EXPECT_EQ(row[i]->contacts, i == 0 || i == kRow - 1 ? 1 : 2) << i;
    }
    for (std::size_t i = kRow; i < row.size(); ++i) {
        EXPECT_EQ(row[i]->contacts, 0) << i;
    }
    // The colliders have not moved and still touch, so this frame must add no contact to the
    // count.
    engine().step();
    EXPECT_EQ(row[1]->contacts, 2) << "a contact is heard once, when it begins";
}

// An owner with many calls finds and cancels them by key through an index; it must answer as the
// walk did, through cancels, firing and a capture that schedules under the same key as it dies.
TEST_F(AdversarialTest, ManyKeyedCallsAreFoundAndCancelledByKey) {
    Hook& owner = engine().create_object("Owner").add_component<Hook>();
    std::vector<int> fired(5, 0);
    for (int i = 0; i < 40; ++i) {
        const int key = i % 5;
        // 40 calls give each of the five keys 8. The delays go round 0.5, 1.5 and 2.5, and as 3
        // and 5 share no factor every key has calls at all three.
        owner.schedule("k" + std::to_string(key), 0.5 + (i % 3), [&fired, key] { ++fired[key]; });
    }
    owner.cancel_scheduled("k2");
    EXPECT_FALSE(owner.is_scheduled("k2"));
    EXPECT_TRUE(owner.is_scheduled("k3"));
    engine().run_for(1.0);  // a third of them fired
    // Its calls at 0.5 have fired, and those at 1.5 and 2.5 must still be found under the key.
    EXPECT_TRUE(owner.is_scheduled("k0"));
    engine().run_for(3.0);
    // Four seconds in all pass the longest delay of 2.5, so every call has fired once except those
    // cancelled under k2.
    EXPECT_EQ(fired, (std::vector<int>{8, 8, 0, 8, 8}));
    EXPECT_FALSE(owner.is_scheduled());

    struct Again {
        Ref<Hook> owner;
        std::shared_ptr<int> token = std::make_shared<int>(0);
        ~Again() {
            // True in the last copy only, and only while the owner lives. It schedules a plain
            // lambda instead of another Again, so this goes one generation and stops.
            if (token.use_count() == 1 && owner) {
                owner->schedule("same", 1.0, [] {});
            }
        }
        void operator()() const {}
    };
    for (int i = 0; i < 20; ++i) {
        owner.schedule("same", 1.0, Again{owner});
    }
    // Each of the 20 captures that die here adds a call under the very key being cancelled, so the
    // key's entry changes while it is being emptied.
    owner.cancel_scheduled("same");
    EXPECT_TRUE(owner.is_scheduled("same")) << "scheduled after the cancel, so it stands";
    // Only plain lambdas are left under the key now. They schedule nothing as they die, so this
    // cancel empties it for good.
    owner.cancel_scheduled("same");
    EXPECT_FALSE(owner.is_scheduled("same"));
}

}  // namespace
}  // namespace sortie::engine
