/*
 * Drives a fresh engine through creating, hiding, stepping, copying and destroying scene objects,
 * and compares what the components did with an exact expected record. Callbacks append text to one
 * journal owned by the fixture and reached through a global pointer. A test acts, then calls
 * take(), which returns the journal and empties it, so each comparison covers just the moments
 * since the take before it. Order is part of nearly all the expectations: create and enable come
 * within the call that causes them, while start and update wait for step(). Failures inside
 * components are checked through the engine's log lines instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/component_registry.hpp"
#include "platform/engine/errors.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

// Components have no way to reach the fixture, so they write through this pointer. It is set in
// LifecycleTest::SetUp and null outside a test; Journal and Stepper follow it without a check, so
// their callbacks may run only while a LifecycleTest is set up.
std::vector<std::string>* g_journal = nullptr;

/// Writes every lifecycle moment it hears into the test's journal.
class Journal : public Component {
  public:
    // The tests expect this exact text from type_name() and at the head of the line logged when
    // adding to a destroyed object.
    static constexpr std::string_view kTypeName = "Journal";
    // Read when a callback fires, not when the component is attached. A label assigned to the
    // result of add_component comes too late for create and enable on an active object, which are
    // already written as "j:create" and "j:enable".
    std::string label = "j";

  protected:
    void on_create() override { note("create"); }
    void on_enable() override { note("enable"); }
    void on_start() override { note("start"); }
    void on_update() override { note("update"); }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }

  private:
    // Entries take the form label:moment, for example "child:disable"; the expected lists spell
    // them out in full.
    void note(const char* moment) const { g_journal->push_back(label + ":" + moment); }
};

// Fails in every step, to show that one component's exception neither stops the frame nor the
// other components.
struct Thrower : Component {
    static constexpr std::string_view kTypeName = "Thrower";
    void on_update() override { throw std::runtime_error("boom"); }
};

// Asks for entry 7 of a list with 3 entries from on_start. The name "Levels", the index and the
// entry count all turn up in the expected log line.
struct BadIndex : Component {
    static constexpr std::string_view kTypeName = "BadIndex";
    std::vector<int> levels{1, 2, 3};
    void on_start() override { (void)designer_at(levels, 7, "Levels"); }
};

// Its panel is never assigned in these tests, so on_start follows an unset reference and has to
// end in a logged error.
struct Follower : Component {
    static constexpr std::string_view kTypeName = "Follower";
    ObjectRef panel;
    void on_start() override { panel->set_active(true); }
};

// Holds one reference meant to point inside its own object tree and one meant to point outside it,
// because a copy must treat the two differently.
struct Body : Component {
    static constexpr std::string_view kTypeName = "Body";
    ObjectRef marker;
    ObjectRef outside;
    std::int32_t hit_points = 0;
    // Passes each field under a name; these are the three values the template test expects a copy
    // to carry.
    void describe(Fields& fields) override {
        fields("marker", marker);
        fields("outside", outside);
        fields("hit_points", hit_points);
    }
};

class LifecycleTest : public FreshEngineTest {
  protected:
    // The base class sets up first, and the journal is connected before the test body creates any
    // component.
    void SetUp() override {
        FreshEngineTest::SetUp();
        g_journal = &journal;
    }
    // The pointer is cleared last, so a callback fired during the base teardown would still find
    // the journal.
    void TearDown() override {
        FreshEngineTest::TearDown();
        g_journal = nullptr;
    }
    // Leaves an empty vector behind, so calling it without using the result is how a test drops
    // moments it does not care about.
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
};

using Moments = std::vector<std::string>;

// Create and enable are already in the journal before any step. The first step then adds start and
// update together, in that order, and the second step adds update alone, since start happens once.
TEST_F(LifecycleTest, CreationAndEnablingHappenAtOnceFirstRunBeforeTheFirstStep) {
    SceneObject& object = engine().create_object("Thing");
    object.add_component<Journal>();
    EXPECT_EQ(take(), (Moments{"j:create", "j:enable"}));
    engine().step();
    EXPECT_EQ(take(), (Moments{"j:start", "j:update"}));
    engine().step();
    EXPECT_EQ(take(), (Moments{"j:update"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilItIsShown) {
    SceneObject& object = engine().create_object("Hidden");
    object.set_active(false);
    object.add_component<Journal>();
    engine().step();
    EXPECT_TRUE(take().empty());
    object.set_active(true);
    EXPECT_EQ(take(), (Moments{"j:create", "j:enable"}));
    // Hidden again before any step has run, so start is still pending here; the step below must
    // not deliver it.
    object.set_active(false);
    EXPECT_EQ(take(), (Moments{"j:disable"}));
    engine().step();
    EXPECT_TRUE(take().empty()) << "a hidden object neither starts nor steps";
}

TEST_F(LifecycleTest, HidingAParentDisablesEverythingBelowIt) {
    SceneObject& parent = engine().create_object("Parent");
    SceneObject& child = engine().create_object("Child", &parent);
    child.add_component<Journal>().label = "child";
    // Drops the create and enable written during attachment, which still carry the label "j".
    take();
    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    EXPECT_EQ(take(), (Moments{"child:disable"}));
    // Showing the parent again brings enable but no second create: hiding disables the child's
    // component without destroying it.
    parent.set_active(true);
    EXPECT_EQ(take(), (Moments{"child:enable"}));
}

TEST_F(LifecycleTest, DestroyedObjectTestsAsNotSetInTheSameFrame) {
    SceneObject& object = engine().create_object("Doomed");
    auto& journal_component = object.add_component<Journal>();
    SceneObject& child = engine().create_object("Child", &object);
    const ObjectRef ref(object);
    const ObjectRef child_ref(child);
    const Ref<Journal> component_ref(journal_component);
    // Lets the component start and ends the frame, so the destruction below is tested on something
    // that has already been running.
    engine().step();
    take();

    // Destroying the object takes its child and components along within this call. All three
    // references read as unset before any step, and the journal already holds disable followed by
    // destroy.
    engine().destroy(object);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(child_ref);
    EXPECT_FALSE(component_ref);
    EXPECT_EQ(take(), (Moments{"j:disable", "j:destroy"}));
    EXPECT_EQ(engine().find("Doomed"), nullptr);
    // Testing the reference is harmless, but following it throws instead of reaching the destroyed
    // object.
    EXPECT_THROW((void)ref->name(), MissingReferenceError);
    // Finishing the frame must not repeat the callbacks, and afterwards the engine counts no
    // objects at all.
    engine().step();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(engine().object_count(), 0U);
}

TEST_F(LifecycleTest, DestroyedSiblingsLeaveTheirListsAtOnceAndTheOrderHolds) {
    SceneObject& parent = engine().create_object("Parent");
    std::vector<SceneObject*> children;
    for (const char* name : {"A", "B", "C", "D"}) {
        children.push_back(&engine().create_object(name, &parent));
    }
    SceneObject& first_root = engine().create_object("First");
    SceneObject& last_root = engine().create_object("Last");
    // B, D and the first root go without a step in between, so the checks below see lists that
    // were corrected by destroy itself and not by the end of the frame.
    engine().destroy(*children[1]);
    engine().destroy(*children[3]);
    engine().destroy(first_root);
    // A and C remain, so C moves from index 2 to index 1 in its parent's list.
    const std::vector<SceneObject*> expected{children[0], children[2]};
    EXPECT_EQ(parent.children(), expected);
    EXPECT_EQ(parent.child(1), children[2]);
    EXPECT_EQ(engine().roots(), (std::vector<SceneObject*>{&parent, &last_root}));
    // This time a frame ends before the check, showing that the later clean-up does not disturb
    // the list either.
    engine().destroy(*children[0]);
    engine().step();
    EXPECT_EQ(parent.children(), (std::vector<SceneObject*>{children[2]}));
    EXPECT_EQ(engine().find("Parent/C"), children[2]);
}

// Objects keep their first components inside themselves and the rest elsewhere; whichever way
// they are held, removing one keeps the others in attachment order, and so do copies and the end.
TEST_F(LifecycleTest, ComponentsKeepAttachmentOrderWhateverIsRemoved) {
    // Reads the labels in the order get_components reports them, which is the order under test.
    const auto labels = [](const SceneObject& object) {
        std::vector<std::string> found;
        for (const Journal* journal : object.get_components<Journal>()) {
            found.push_back(journal->label);
        }
        return found;
    };
    // Returns std::ref because a lambda with a deduced return type would otherwise try to return
    // the SceneObject by value; the wrapper converts back to a reference at the call.
    const auto build = [&](const char* name, const std::vector<const char*>& names) {
        SceneObject& object = engine().create_object(name);
        for (const char* label : names) {
            object.add_component<Journal>().label = label;
        }
        return std::ref(object);
    };
    struct Case {
        std::vector<const char*> attached;
        std::vector<std::size_t> removed;  // positions, in the list as it is at each removal
        std::vector<std::string> left;
    };
    // Positions shift after each removal. With a to e attached, {0, 2} removes a, then position 2
    // of b, c, d, e, which is d, leaving b, c, e. Likewise {4, 0, 0, 0} removes e, a, b and c,
    // leaving d.
    const std::vector<Case> cases{
        {{"a", "b"}, {0}, {"b"}},
        {{"a", "b"}, {1, 0}, {}},
        {{"a", "b", "c"}, {1}, {"a", "c"}},
        {{"a", "b", "c", "d", "e"}, {0, 2}, {"b", "c", "e"}},
        {{"a", "b", "c", "d", "e"}, {4, 0, 0, 0}, {"d"}},
    };
    for (const Case& c : cases) {
        SceneObject& object = build("Crate", c.attached);
        for (const std::size_t at : c.removed) {
            engine().destroy(*object.components().at(at));
        }
        EXPECT_EQ(labels(object), c.left);
        // Another one after the removals goes last.
        object.add_component<Journal>().label = "z";
        std::vector<std::string> with_last = c.left;
        with_last.emplace_back("z");
        EXPECT_EQ(labels(object), with_last);
        SceneObject& copy = engine().instantiate(object, nullptr);
        ASSERT_EQ(copy.components().size(), with_last.size());
        for (const Component* component : copy.components()) {
            EXPECT_EQ(component->type_name(), "Journal");
        }
        // The copy goes first and its moments are dropped by the take below, so the expected list
        // describes the original alone.
        engine().destroy(copy);
        take();
        engine().destroy(object);
        // Each component gets its disable and destroy as a pair before the next one is touched, in
        // attachment order: "b:disable", "b:destroy", "z:disable", "z:destroy" for the first case.
        Moments expected;
        for (const std::string& label : with_last) {
            expected.push_back(label + ":disable");
            expected.push_back(label + ":destroy");
        }
        EXPECT_EQ(take(), expected);
        // Ends the frame, so the next case does not begin with destroyed crates still waiting.
        engine().step();
    }
}

// Kinds that keep the do-nothing step or GUI pass never join those walks; every other way of
// giving a kind its own (kept private, inherited, made from a scene file) still runs each frame.
struct StepsPrivately : Component {
    static constexpr std::string_view kTypeName = "StepsPrivately";
    int steps = 0;

  private:
    // Being private does not stop the engine from running it through the base class, and the
    // compile-time check has to see it as well.
    void on_update() override { ++steps; }
};
struct DrawingBase : Component {
    int passes = 0;

  protected:
    void on_gui(Gui& /*gui*/) override { ++passes; }
};
// Declares nothing itself, so its pass can be recognised only by taking inherited overrides into
// account.
struct InheritsDrawing : DrawingBase {};
struct DrawsPrivately : Component {
    static constexpr std::string_view kTypeName = "DrawsPrivately";
    int passes = 0;

  private:
    void on_gui(Gui& /*gui*/) override { ++passes; }
};
// It hides the step on purpose: an overload by the same name is no step of its own.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
struct StepAndDrawOverloads : Component {
    int calls = 0;
    void on_update(int /*times*/) { ++calls; }
};
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Known at compile time: Thrower steps but never draws; a bare Component kind does neither.
static_assert(detail::MomentsOf<Thrower>::value.update && !detail::MomentsOf<Thrower>::value.gui);
static_assert(!detail::MomentsOf<Component>::value.update &&
              !detail::MomentsOf<Component>::value.gui);
// One override is private and the other comes from a base class; missing either would leave the
// component out of its walk without any error.
static_assert(detail::MomentsOf<StepsPrivately>::value.update &&
              detail::MomentsOf<InheritsDrawing>::value.gui);

// The same kinds are attached in three ways: by type, by name through the registry, and as a
// ready-made component with a factory. Each must be stepped or drawn once per frame, whichever way
// it came.
TEST_F(LifecycleTest, EveryKindWithAStepOrPassOfItsOwnRunsItEachFrame) {
    SceneObject& object = engine().create_object("Busy");
    auto& steps = object.add_component<StepsPrivately>();
    auto& inherits = object.add_component<InheritsDrawing>();
    auto& draws = object.add_component<DrawsPrivately>();
    auto& overloads = object.add_component<StepAndDrawOverloads>();
    auto& journal = object.add_component<Journal>();
    // As scene files make them: by name, and with nothing known of the kind.
    ComponentRegistry registry;
    registry.add<StepsPrivately>();
    registry.add<DrawsPrivately>();
    // add_to returns a general component reference; the cast is valid because the name given is
    // the one StepsPrivately was registered under.
    auto& named_steps = static_cast<StepsPrivately&>(registry.add_to(object, "StepsPrivately"));
    auto& named_draws = static_cast<DrawsPrivately&>(registry.add_to(object, "DrawsPrivately"));
    auto unknown = std::make_unique<StepsPrivately>();
    // Taken before the pointer is moved away, because the counter is read after ownership has
    // passed to the object.
    auto& unknown_steps = *unknown;
    // The unary plus turns the captureless lambda into a plain function pointer.
    object.add_component(
        std::move(unknown), "Unknown",
        +[]() -> std::unique_ptr<Component> { return std::make_unique<StepsPrivately>(); });
    take();
    engine().run_frames(3);
    EXPECT_EQ(steps.steps, 3);
    EXPECT_EQ(named_steps.steps, 3);
    EXPECT_EQ(named_draws.passes, 3);
    EXPECT_EQ(unknown_steps.steps, 3);
    EXPECT_EQ(inherits.passes, 3);
    EXPECT_EQ(draws.passes, 3);
    // on_update(int) merely shares the name, so a frame must never call it.
    EXPECT_EQ(overloads.calls, 0);
    EXPECT_EQ(take(), (Moments{"j:start", "j:update", "j:update", "j:update"}));

    // Switched off and on, they step and draw again.
    journal.set_enabled(false);
    draws.set_enabled(false);
    journal.set_enabled(true);
    draws.set_enabled(true);
    // The switch off and on happened between frames, so no frame is missed: passes goes from 3 to
    // 4. The journal shows disable, enable and update, with no second start.
    engine().step();
    EXPECT_EQ(draws.passes, 4);
    EXPECT_EQ(take(), (Moments{"j:disable", "j:enable", "j:update"}));
}

// The engine has to survive its walk losing the very component it is running. Two more frames
// follow the removal, and the object must outlast its component.
TEST_F(LifecycleTest, ComponentCanRemoveItselfDuringItsOwnStep) {
    struct SelfRemover : Component {
        int steps = 0;
        void on_update() override {
            ++steps;
            object().engine().destroy(*this);
        }
    };
    SceneObject& object = engine().create_object("Mover");
    auto& remover = object.add_component<SelfRemover>();
    const Ref<SelfRemover> ref(remover);
    engine().run_frames(3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.get_component<SelfRemover>(), nullptr);
    EXPECT_TRUE(ObjectRef(object)) << "the object stays";
}

/// Writes its label to the journal when it steps, and runs `during_step` once.
struct Stepper : Component {
    std::string label;
    std::function<void()> during_step;
    void on_update() override {
        g_journal->push_back(label);
        // The function is taken out of the member before it is called, so it runs once, and it
        // stays alive for the whole call whatever happens to the member meanwhile.
        if (during_step) {
            std::exchange(during_step, {})();
        }
    }
};

/// Objects "a" to "h", a stepper on each.
struct StepperRow {
    // The two lists run in parallel: index 0 is "a" and index 7 is "h" in both. Entries stay after
    // the engine destroys an object, so a test must not follow the pointers of one it has
    // destroyed once the frame is over.
    std::vector<SceneObject*> objects;
    std::vector<Stepper*> steppers;

    explicit StepperRow(Engine& engine) {
        for (const char* label : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
            add(engine, label);
        }
    }
    void add(Engine& engine, const char* label) {
        objects.push_back(&engine.create_object(label));
        // Attaching joins the step list, so the order of the add calls sets the stepping order as
        // long as there are no holes to fill.
        steppers.push_back(&objects.back()->add_component<Stepper>());
        steppers.back()->label = label;
    }
};

// Once a quarter of the step list is holes, the next frame's walk closes them as it goes; steps
// keep their order and components coming and going during that walk keep their places right: one
// leaving behind the walk leaves a hole the next to join takes, one leaving ahead of it is squeezed
// out.
TEST_F(LifecycleTest, StepOrderHoldsWhileAWalkClosesTheListsHoles) {
    StepperRow row(engine());
    std::vector<SceneObject*>& objects = row.objects;
    std::vector<Stepper*>& steppers = row.steppers;
    engine().step();
    EXPECT_EQ(take(), (Moments{"a", "b", "c", "d", "e", "f", "g", "h"}));
    // These are b, d, f and g: four holes among eight places, well past the quarter at which the
    // next walk closes them.
    for (const int gone : {1, 3, 5, 6}) {
        engine().destroy(*objects[gone]);
    }
    SceneObject* added = nullptr;
    // While "c" steps: "a" has already moved to its new place, "h" has not yet been reached.
    steppers[2]->during_step = [&] {
        engine().destroy(*objects[0]);
        engine().destroy(*objects[7]);
        added = &engine().create_object("n");
        added->add_component<Stepper>().label = "n";
    };
    engine().step();
    // "a" had stepped before "c" destroyed it, "h" is destroyed before its turn, and "n" joined at
    // a place the walk had already passed, so it waits a frame.
    EXPECT_EQ(take(), (Moments{"a", "c", "e"}));
    engine().step();
    EXPECT_EQ(take(), (Moments{"n", "c", "e"})) << "n took the place a left behind the walk";
    engine().destroy(*objects[4]);
    engine().step();
    EXPECT_EQ(take(), (Moments{"n", "c"}));
    // Removes the last two steppers, "n" and "c", so the walk must also cope with a list that has
    // nothing left to step.
    engine().destroy(*added);
    engine().destroy(*objects[2]);
    engine().step();
    EXPECT_TRUE(take().empty());
}

// A spawn after a despawn steps where the despawned one did, so churn keeps the walk in the order
// the pool lays components out; one joining during the walk goes last and waits for the next frame.
TEST_F(LifecycleTest, AJoiningComponentTakesThePlaceTheLastOneToLeaveLeft) {
    StepperRow row(engine());
    std::vector<SceneObject*>& objects = row.objects;
    std::vector<Stepper*>& steppers = row.steppers;
    engine().step();
    take();

    // Leaves holes at the places of b and f, in that order, and no step runs before x and y fill
    // them.
    engine().destroy(*objects[1]);
    engine().destroy(*objects[5]);
    row.add(engine(), "x");  // the newest hole first: f's, then b's
    row.add(engine(), "y");
    engine().step();
    EXPECT_EQ(take(), (Moments{"a", "y", "c", "d", "e", "x", "g", "h"}));

    // Switched off and on again, a component keeps its place.
    steppers[3]->set_enabled(false);
    steppers[3]->set_enabled(true);
    // Joining during the walk, into a hole the walk has passed, still waits for the next frame.
    steppers[2]->during_step = [&] {
        engine().destroy(*objects[0]);
        steppers[3]->set_enabled(false);
        steppers[3]->set_enabled(true);
    };
    // "d" was switched off and on while "c" was stepping, so it does not get its old place back:
    // it goes last and sits out this frame. The next frame runs it after "h", and "a" is gone.
    engine().step();
    EXPECT_EQ(take(), (Moments{"a", "y", "c", "e", "x", "g", "h"}));
    engine().step();
    EXPECT_EQ(take(), (Moments{"y", "c", "e", "x", "g", "h", "d"}));
}

// Big lists are walked asking for components far ahead, and the farther the bigger the list: at
// each size, with holes left open and then closed by the walk, every live component steps once a
// frame and a destroyed one never again.
TEST_F(LifecycleTest, BigListsStepEveryLiveComponentOnceAFrame) {
    // Writes to a vector outside the component, so the counts of destroyed components can still be
    // read and checked.
    struct Tally : Component {
        std::vector<int>* steps = nullptr;
        std::size_t index = 0;
        void on_update() override { ++(*steps)[index]; }
    };
    for (const std::size_t count : {std::size_t{5'000}, std::size_t{40'000}}) {
        SCOPED_TRACE(count);
        // Each size starts on a reset engine. The tallies point at the local vector below, so they
        // must not be stepped after this round of the loop ends.
        Engine& engine = Engine::reset();
        std::vector<int> steps(count, 0);
        std::vector<SceneObject*> objects;
        for (std::size_t i = 0; i < count; ++i) {
            objects.push_back(&engine.create_object("T"));
            auto& tally = objects.back()->add_component<Tally>();
            tally.steps = &steps;
            tally.index = i;
        }
        std::vector<int> expected(count, 0);
        const auto frame_and_check = [&] {
            engine.step();
            // Live entries go up by one per frame. One destroyed after a single frame is held as
            // -1, is skipped here, and is compared as 1 from then on.
            for (int& step : expected) {
                step += step >= 0 ? 1 : 0;
            }
            for (std::size_t i = 0; i < count; ++i) {
                // A failing ASSERT leaves this lambda, not the test, so the calls after it still
                // run.
                ASSERT_EQ(steps[i], expected[i] < 0 ? -expected[i] : expected[i]) << i;
            }
        };
        // A destroyed one's steps are kept as a negative, so later frames leave them be.
        const auto destroy_every = [&](std::size_t stride, std::size_t from) {
            for (std::size_t i = from; i < count; i += stride) {
                // Skips those an earlier call destroyed; otherwise the object would be destroyed
                // twice and the sign flipped back to live.
                if (expected[i] >= 0) {
                    engine.destroy(*objects[i]);
                    expected[i] = -expected[i];
                }
            }
        };
        // A frame has to run before the first destruction: a count of 0 stays 0 when negated and
        // would still read as live.
        frame_and_check();
        // With 5000 components this removes 500, a tenth, which stays below the quarter. The next
        // call picks 1667, of which 167 are already gone, so 1500 more go and 2000 of 5000 places
        // are holes.
        destroy_every(10, 3);  // few holes: the walk skips them
        frame_and_check();
        destroy_every(3, 1);  // a third more: the next walk closes them all
        frame_and_check();
        // Walks the list once more after the closing walk, to catch a component lost or doubled by
        // the move.
        frame_and_check();
    }
}

TEST_F(LifecycleTest, ThrowingComponentIsReportedAndTheOthersGoOn) {
    struct Counter : Component {
        int steps = 0;
        void on_update() override { ++steps; }
    };
    SceneObject& root = engine().create_object("Root");
    engine().create_object("Bad", &root).add_component<Thrower>();
    engine().create_object("Index", &root).add_component<BadIndex>();
    auto& counter = engine().create_object("Good").add_component<Counter>();
    engine().run_frames(2);
    EXPECT_EQ(counter.steps, 2);
    const auto lines = log_lines();
    // Two frames give three lines: the failed start is reported once and not tried again, while
    // the failing update is reported each frame. BadIndex comes first although it was created
    // after Thrower, because starts run ahead of updates.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0],
              "[error] BadIndex on \"Root/Index\" failed in on_start: Levels[7] is out of range (3 "
              "entries)");
    EXPECT_EQ(lines[1], "[error] Thrower on \"Root/Bad\" failed in on_update: boom");
    EXPECT_EQ(lines[2], lines[1]);
}

TEST_F(LifecycleTest, FollowingAnUnsetReferenceBecomesAnErrorLine) {
    engine().create_object("Menu").add_component<Follower>();
    engine().step();
    // Stops the test here if nothing was logged, since the next check reads the first line.
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_EQ(
        log_lines()[0],
        "[error] Follower on \"Menu\" failed in on_start: a scene object reference is not set");
}

// An inactive object and a template share names, a tag or a component type with the active ones,
// so each search has a wrong answer available to it.
TEST_F(LifecycleTest, SearchesSeeActiveObjectsInSceneOrderAndSkipTemplates) {
    struct Marker : Component {};
    SceneObject& canvas = engine().create_object("Canvas");
    SceneObject& panel = engine().create_object("Panel", &canvas);
    SceneObject& hidden = engine().create_object("Panel", &canvas);
    hidden.set_active(false);
    hidden.add_component<Marker>();
    SceneObject& controller = engine().create_object("Controller");
    controller.set_tag("GameController");
    SceneObject& prefab = engine().create_template("Controller");
    prefab.set_tag("GameController");
    prefab.add_component<Marker>();

    // A bare name finds an object below the root too, while a name with slashes has to match along
    // the path.
    EXPECT_EQ(engine().find("Panel"), &panel);
    EXPECT_EQ(engine().find("Canvas/Panel"), &panel);
    EXPECT_EQ(engine().find("Controller"), &controller);
    EXPECT_EQ(engine().find_with_tag("GameController"), &controller);
    EXPECT_EQ(engine().find_object_of_type<Marker>(), nullptr);
    // Passing true lets the inactive object in; the template's marker is still not the one
    // returned.
    EXPECT_EQ(engine().find_object_of_type<Marker>(true), hidden.get_component<Marker>());
    EXPECT_EQ(canvas.find_child("Panel"), &panel);
    EXPECT_EQ(canvas.find_child("Nope/Panel"), nullptr);
}

TEST_F(LifecycleTest, TagsAreUntaggedUntilSetAndCopiesKeepTheirOwn) {
    SceneObject& plain = engine().create_object("Plain");
    EXPECT_EQ(plain.tag(), "Untagged");
    EXPECT_TRUE(plain.compare_tag("Untagged"));
    SceneObject& scout = engine().create_template("Scout");
    scout.set_tag(std::string("Ene") + "my");  // from a temporary that is gone at once
    SceneObject& first = engine().instantiate(scout, nullptr);
    SceneObject& second = engine().instantiate(scout, nullptr);
    EXPECT_EQ(first.tag(), "Enemy");
    second.set_tag("Boss");
    EXPECT_EQ(first.tag(), "Enemy") << "retagging one copy leaves the others";
    EXPECT_EQ(scout.tag(), "Enemy");
    // The template also carries "Enemy" and the second copy no longer does, which leaves the first
    // copy alone in the result.
    EXPECT_EQ(engine().find_all_with_tag("Enemy"), (std::vector<SceneObject*>{&first}));
    EXPECT_EQ(engine().find_with_tag("Boss"), &second);
    EXPECT_EQ(engine().find_with_tag("Untagged"), &plain);
    // Setting "Untagged" by hand has to equal never having been tagged, both in the comparison and
    // in the searches.
    second.set_tag("Untagged");
    EXPECT_TRUE(second.compare_tag("Untagged"));
    EXPECT_EQ(engine().find_all_with_tag("Untagged"), (std::vector<SceneObject*>{&plain, &second}));
}

TEST_F(LifecycleTest, CopyOfATemplateRunsAtItsPlaceAndPointsAtItsOwnParts) {
    SceneObject& world = engine().create_object("World");
    SceneObject& enemy = engine().create_template("Enemy");
    SceneObject& marker = engine().create_object("Fifty", &enemy);
    auto& body = enemy.add_component<Body>();
    // One reference points into the template and one out of it. In the copy, the first must lead
    // to the copy's own "Fifty", while the second must still lead to the same world object.
    body.marker = marker;
    body.outside = world;
    body.hit_points = 120;
    EXPECT_FALSE(body.is_active_and_enabled()) << "templates never run";

    SceneObject& copy = engine().instantiate(enemy, {1, 0, 2}, Quat::from_euler({0, 90, 0}));
    auto* copied = copy.get_component<Body>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->is_active_and_enabled());
    EXPECT_EQ(copied->hit_points, 120);
    EXPECT_EQ(copied->marker.get(), copy.find_child("Fifty"));
    EXPECT_EQ(copied->outside.get(), &world);
    EXPECT_EQ(copy.transform().position(), (Vec3{1, 0, 2}));
    // Compared with a tolerance because the angle passes through a quaternion and back.
    EXPECT_NEAR(copy.transform().euler_angles().y, 90.0f, 1e-3f);
    // The copy keeps the template's name, and the search passes over the template itself.
    EXPECT_EQ(engine().find("Enemy"), &copy);
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPlacementAndRefusesCycles) {
    SceneObject& a = engine().create_object("A");
    SceneObject& b = engine().create_object("B", &a);
    // B is already under A, so this would close a loop. The call is refused with one log line and
    // A stays a root.
    a.set_parent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(log_lines().size(), 1U);
    // Moves B off the origin so that keeping the world position differs from keeping the local
    // one. With A at the origin, C needs a local position of {1, 1, -4} to stay at {1, 1, 1}.
    b.transform().set_local_position({0, 0, 5});
    SceneObject& c = engine().create_object("C");
    c.transform().set_position({1, 1, 1});
    c.set_parent(&b, true);
    EXPECT_EQ(c.transform().position(), (Vec3{1, 1, 1}));
    EXPECT_EQ(c.path(), "A/B/C");
}

// Each action is refused on an object destroyed earlier in the frame; afterwards nothing reachable
// points into what the end of the frame freed.
TEST_F(LifecycleTest, DestroyedObjectIsInertForTheRestOfTheFrame) {
    // An action puts the objects it creates into made and the component it attaches into added, so
    // the shared loop can check them after the frame ends. Each action must log exactly the one
    // line in error.
    struct Case {
        const char* name;
        std::function<void(Engine&, SceneObject& dead, std::vector<ObjectRef>& made,
                           Ref<Journal>& added)>
            act;
        const char* error;
    };
    const std::vector<Case> cases{
        {"add a component",
         [](Engine&, SceneObject& dead, auto&, Ref<Journal>& added) {
             // Even when refused, the call returns a reference; what it refers to must read as
             // unset once the frame has ended.
             added = &dead.add_component<Journal>();
         },
         "[error] Journal cannot be added to \"Dead\": that object has been destroyed"},
        {"parent onto it",
         [](Engine& e, SceneObject& dead, std::vector<ObjectRef>& made, auto&) {
             SceneObject& child = e.create_object("Child");
             made.emplace_back(child);
             // The child exists before the refusal, so it stays without a parent.
             child.set_parent(&dead);
         },
         "[error] \"Child\" cannot be placed under \"Dead\": that object has been destroyed"},
        {"create under it",
         [](Engine& e, SceneObject& dead, std::vector<ObjectRef>& made, auto&) {
             made.emplace_back(e.create_object("Child", &dead));
         },
         "[error] \"Child\" cannot be created under \"Dead\": that object has been destroyed"},
        {"copy under it",
         [](Engine& e, SceneObject& dead, std::vector<ObjectRef>& made, auto&) {
             SceneObject& prefab = e.create_template("Crate");
             prefab.add_component<Journal>();
             // The expected message shows the template's name with a leading "@".
             made.emplace_back(e.instantiate(prefab, {1, 2, 3}, Quat{}, &dead));
         },
         "[error] \"@Crate\" cannot be copied under \"Dead\": that object has been destroyed"},
        {"copy it",
         [](Engine& e, SceneObject& dead, std::vector<ObjectRef>& made, auto&) {
             made.emplace_back(e.instantiate(dead, nullptr));
         },
         "[error] \"Dead\" cannot be copied: that object has been destroyed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& e = Engine::reset();
        SceneObject& dead = e.create_object("Dead");
        // No step follows before the action, so the object is destroyed but its frame is still
        // running.
        e.destroy(dead);
        std::vector<ObjectRef> made;
        Ref<Journal> added;
        c.act(e, dead, made, added);
        EXPECT_EQ(e.logger().lines(), (std::vector<std::string>{c.error}));
        // Ends the frame in which the object was destroyed; the checks below look for anything
        // still leading to it.
        e.step();
        EXPECT_FALSE(added);
        EXPECT_EQ(added.get(), nullptr);
        for (const ObjectRef& ref : made) {
            // get() gives null for an object that did not survive, so both outcomes are accepted,
            // but a survivor must have no parent.
            if (SceneObject* object = ref.get(); object != nullptr) {
                EXPECT_EQ(object->parent(), nullptr) << "kept, but never under the dead object";
                (void)object->transform().position();
            }
        }
        // Two more frames walk whatever was left registered. The journal is then emptied, because
        // some actions attach a Journal and its moments are not part of this test.
        e.run_frames(2);
        take();
    }
}

}  // namespace
}  // namespace sortie::engine
