/*
 * Checks when work runs on the engine's frame clock: sequences, which are coroutines the scheduler
 * resumes, and delayed or repeating calls, along with the time scale and refused settings. A test
 * typically starts work on a Host component, steps the engine by frames of 1/60 s, and compares
 * what ran and in which order. Game time follows the time scale while real time does not, and work
 * ends with the component that owns it. Several tests cancel, destroy or schedule from inside
 * running work, because the scheduler's lists must stay whole while they are being walked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/schedule/scheduler.hpp"
#include "platform/engine/schedule/time_queue.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

// Has no behaviour of its own; it is there to own sequences and delayed calls.
struct Host : Component {
    static constexpr std::string_view kTypeName = "Host";
};

class TimingTest : public FreshEngineTest {
  protected:
    // Creates the component on first use and then hands out the same one. The pointer is not
    // refreshed, so a test that resets the engine or destroys this object must not call host()
    // afterwards; the tests that reset in a loop create their own Host instead.
    Host& host() {
        if (host_ == nullptr) {
            host_ = &engine().create_object("Host").add_component<Host>();
        }
        return *host_;
    }

  private:
    Host* host_ = nullptr;
};

TEST_F(TimingTest, SequenceFirstStepRunsInsideTheStartCall) {
    std::vector<std::string> steps;
    auto typing = [&]() -> Sequence {
        steps.push_back("first");
        co_await wait::next_frame();
        steps.push_back("second");
    };
    host().start_sequence(typing);
    EXPECT_EQ(steps, (std::vector<std::string>{"first"}));
    engine().step();
    EXPECT_EQ(steps, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TimingTest, ScaledWaitHoldsAtTimeScaleZeroAndRealWaitDoesNot) {
    bool scaled_done = false;
    bool real_done = false;
    // The lambda outlives its coroutine: the coroutine reads the captures through it.
    auto scaled_wait = [&]() -> Sequence {
        co_await wait::scaled_seconds(1.0);
        scaled_done = true;
    };
    host().start_sequence(scaled_wait);
    auto real_wait = [&]() -> Sequence {
        co_await wait::real_seconds(1.0);
        real_done = true;
    };
    host().start_sequence(real_wait);
    Time::set_scale(0.0f);
    // run_for counts real time, so it ends even at scale 0. The real clock passes 1 s here while
    // the game clock stands still.
    engine().run_for(2.0);
    EXPECT_FALSE(scaled_done);
    EXPECT_TRUE(real_done);
    Time::set_scale(1.0f);
    // The scaled wait still needs its whole second, because none of the two seconds above counted
    // towards it.
    engine().run_for(1.0);
    EXPECT_TRUE(scaled_done);
}

TEST_F(TimingTest, ScaledWaitFollowsTheTimeScale) {
    std::uint64_t resumed_in = 0;
    Time::set_scale(5.0f);
    auto timed = [&]() -> Sequence {
        // Reached inside start_sequence, at game time 0. A frame then adds 5/60 = 1/12 s.
        co_await wait::scaled_seconds(1.0);
        resumed_in = Time::frame();
    };
    host().start_sequence(timed);
    engine().run_frames(20);
    EXPECT_EQ(resumed_in, 12U)
        << "one second of game time is 12 frames at 60 frames a second and scale 5";
}

TEST_F(TimingTest, WaitUntilAndWaitOneFrame) {
    bool open = false;
    int frames_seen = 0;
    auto gated = [&]() -> Sequence {
        co_await wait::until([&] { return open; });
        for (int i = 0; i < 3; ++i) {
            ++frames_seen;
            co_await wait::next_frame();
        }
    };
    host().start_sequence(gated);
    engine().run_frames(5);
    EXPECT_EQ(frames_seen, 0);
    open = true;
    // The first of these frames finds the condition true and runs the body at once, so the count
    // is 1; the second resumes it after next_frame and makes it 2.
    engine().run_frames(2);
    EXPECT_EQ(frames_seen, 2);
}

TEST_F(TimingTest, SequenceEndsWhenItsObjectIsHiddenOrDestroyed) {
    int ticks = 0;
    auto ticker = [&]() -> Sequence {
        for (;;) {
            ++ticks;
            co_await wait::next_frame();
        }
    };
    host().start_sequence(ticker);
    engine().run_frames(2);
    // One tick inside the start call and one for each of the two frames.
    EXPECT_EQ(ticks, 3);
    host().object().set_active(false);
    host().object().set_active(true);
    engine().run_frames(2);
    EXPECT_EQ(ticks, 3) << "hiding the object ended the sequence for good";

    host().start_sequence(ticker);
    engine().destroy(host().object());
    engine().run_frames(2);
    // The fourth tick comes from the second start call itself; the destroyed object's sequence
    // gets no frame after that.
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimingTest, SequenceThatThrowsIsReported) {
    auto failing = []() -> Sequence {
        // Waits first, so that the exception is thrown while the engine steps and not inside
        // start_sequence.
        co_await wait::next_frame();
        throw std::runtime_error("bad step");
    };
    host().start_sequence(failing);
    engine().run_frames(2);
    // Two frames ran but there is one report: a sequence that threw is not resumed again.
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_EQ(log_lines()[0], "[error] Host on \"Host\" failed in sequence: bad step");
}

TEST_F(TimingTest, RepeatingCallFirstWithoutDelayThenEverySecondOfGameTime) {
    std::vector<std::uint64_t> frames;
    Time::set_scale(5.0f);
    host().schedule_repeating("GameTimer", 0.0, 1.0, [&] { frames.push_back(Time::frame()); });
    engine().run_frames(36);
    // A delay of 0 means the next frame, not the scheduling call itself. Later runs are counted
    // from the time the call was due, not from the frame it ran in: due at 0, 1, 2 and 3 s with
    // 1/12 s a frame gives frames 1, 12, 24 and 36. Counting from the first run would give 13
    // instead of 12.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 12, 24, 36}));
}

TEST_F(TimingTest, CancellingStopsRepeatingAndDelayedCallsOfThatComponentOnly) {
    Host& other = engine().create_object("Other").add_component<Host>();
    int repeats = 0;
    int delayed = 0;
    int others = 0;
    host().schedule_repeating("tick", 0.5, 0.5, [&] { ++repeats; });
    host().schedule("later", 3.0, [&] { ++delayed; });
    // Uses the same key as the call on host(), to show that keys belong to their component.
    other.schedule("later", 3.0, [&] { ++others; });
    engine().run_for(1.05);
    EXPECT_EQ(repeats, 2);
    EXPECT_TRUE(host().is_scheduled("tick"));
    // Without a key this drops all of the component's calls, repeating and delayed alike.
    host().cancel_scheduled();
    EXPECT_FALSE(host().is_scheduled());
    // Brings the total to 4.05 s, past the 3 s at which both "later" calls were due, so the count
    // of 0 comes from the cancelling.
    engine().run_for(3.0);
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(others, 1);
}

TEST_F(TimingTest, CancellingByKeyLeavesOtherKeys) {
    int a = 0;
    int b = 0;
    host().schedule("a", 0.1, [&] { ++a; });
    host().schedule("b", 0.1, [&] { ++b; });
    host().cancel_scheduled("a");
    engine().run_for(0.5);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(TimingTest, DelayedCallsDieWithTheirComponentAndHoldAtScaleZero) {
    int calls = 0;
    host().schedule("retry", 1.0, [&] { ++calls; });
    Time::set_scale(0.0f);
    // Five real seconds add no game time, so the delay of 1 s has not begun to run down.
    engine().run_for(5.0);
    EXPECT_EQ(calls, 0);
    Time::set_scale(1.0f);
    engine().run_for(1.1);
    EXPECT_EQ(calls, 1);

    host().schedule("again", 0.5, [&] { ++calls; });
    // Destroys the component alone, not its object; that is enough to drop the call. host() would
    // return a dead component after this.
    engine().destroy(host());
    engine().run_for(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimingTest, TimeReadsFollowTheRunningEngineThroughAReset) {
    Time::set_scale(0.5f);
    engine().run_frames(6);
    EXPECT_EQ(Time::frame(), 6U);
    // Six frames are 6/60 = 0.1 s of real time, and half of that in game time at scale 0.5.
    EXPECT_NEAR(Time::now(), 0.05, 1e-9);
    EXPECT_NEAR(Time::real_now(), 0.1, 1e-9);

    // Time has no engine of its own to hold on to: the same static reads now answer for the new
    // engine, with frame, clocks and scale back at their starting values. The step of 0.25 is
    // exact in binary, so the deltas can be compared with EXPECT_EQ.
    Engine& fresh = Engine::reset(EngineConfig{.fixed_step = 0.25});
    EXPECT_EQ(Time::frame(), 0U);
    EXPECT_EQ(Time::now(), 0.0);
    EXPECT_EQ(Time::delta(), 0.0f);
    EXPECT_EQ(Time::scale(), 1.0f);
    fresh.step();
    EXPECT_EQ(Time::frame(), 1U);
    EXPECT_EQ(Time::delta(), 0.25f);
    EXPECT_EQ(Time::real_delta(), 0.25f);
}

TEST_F(TimingTest, TimeScaleRefusesNegativeAndNonFiniteValues) {
    Time::set_scale(-1.0f);
    Time::set_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::scale(), 1.0f);
    // One line for each refused value. Zero is not refused; other tests use it to stop game time.
    EXPECT_EQ(log_lines().size(), 2U);
}

TEST_F(TimingTest, SequenceFromACallableKeepsItsCapturesAlive) {
    int steps = 0;
    std::string seen;
    auto token = std::make_shared<int>(0);
    {
        std::string word = "kept";
        host().start_sequence([&steps, word, token]() -> Sequence {
            co_await wait::next_frame();
            ++steps;
            co_await wait::scaled_seconds(0.1);
            ++steps;
        });
        host().start_sequence([&seen, word]() -> Sequence {
            co_await wait::next_frame();
            seen = word;
        });
    }  // the closures above were temporaries; only the running sequences hold them now
    // One owner is the test's own token, the other the closure kept for the first sequence. A
    // higher count would mean that a stray copy of the closure is still alive.
    EXPECT_EQ(token.use_count(), 2);
    engine().step();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(seen, "kept");
    engine().run_for(0.2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(token.use_count(), 1) << "the closure goes with its ended sequence";
}

// A sequence's locals are destroyed when it is cancelled; a destructor that calls back into the
// engine must find the sequence list whole.
TEST_F(TimingTest, CancelledSequenceWhoseLocalsCallBackIntoTheEngine) {
    // Destroys its target when the coroutine frame that holds it is freed. The ObjectRef gives
    // null for an object already gone, so a second destroy is not attempted.
    struct DestroysOnExit {
        ObjectRef target;
        ~DestroysOnExit() {
            if (SceneObject* object = target.get(); object != nullptr) {
                object->engine().destroy(*object);
            }
        }
    };
    const auto forever = []() -> Sequence {
        for (;;) {
            co_await wait::next_frame();
        }
    };
    Host& other = engine().create_object("Other").add_component<Host>();
    // Each victim runs a sequence of its own, so destroying it reaches the sequence list.
    Host& first_host = engine().create_object("Victim").add_component<Host>();
    first_host.start_sequence(forever);
    Host& second_host = engine().create_object("SecondVictim").add_component<Host>();
    second_host.start_sequence(forever);
    const ObjectRef victim(first_host.object());
    const ObjectRef second_victim(second_host.object());
    int other_ticks = 0;
    // Order matters: an ended sequence, a running one, then the one whose local calls back.
    host().start_sequence(forever);
    other.start_sequence([&other_ticks, second_victim]() -> Sequence {
        DestroysOnExit guard{second_victim};
        for (;;) {
            ++other_ticks;
            co_await wait::next_frame();
        }
    });
    host().start_sequence([victim]() -> Sequence {
        DestroysOnExit guard{victim};
        for (;;) {
            co_await wait::next_frame();
        }
    });
    engine().step();
    // Hiding the host ends both of its sequences. Freeing the second runs its guard, which
    // destroys the victim and so ends the victim's sequence in the middle of this cancelling.
    host().object().set_active(false);
    engine().step();
    EXPECT_FALSE(victim);
    // The sequence on "Other" sits between the two cancelled ones and must go on running, so its
    // guard has not fired yet.
    EXPECT_TRUE(second_victim);
    // Ends the remaining guarded sequence, whose guard then destroys the second victim.
    engine().destroy(other.object());
    engine().step();
    EXPECT_FALSE(second_victim);
    // One tick in the start call and one in each of the first two steps. More or fewer would mean
    // that the cancelling around this sequence made the walk repeat or skip it.
    EXPECT_EQ(other_ticks, 3);
}

TEST_F(TimingTest, WaitConditionThatDestroysItsOwnerDoesNotResumeTheBody) {
    bool resumed = false;
    Host& doomed = engine().create_object("Doomed").add_component<Host>();
    doomed.start_sequence([&resumed, &doomed]() -> Sequence {
        co_await wait::until([&doomed] {
            // The condition destroys the sequence's owner and still returns true, so a true answer
            // alone is not enough to resume: the sequence must also still be alive.
            doomed.object().engine().destroy(doomed.object());
            return true;
        });
        resumed = true;
    });
    engine().run_frames(2);
    EXPECT_FALSE(resumed);
}

TEST_F(TimingTest, NonFiniteDelaysAndIntervalsAreRefused) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    int calls = 0;
    // NaN compares false with every number, so a call due at NaN could not be put in order with
    // the others.
    host().schedule("never", nan, [&] { ++calls; });
    host().schedule_repeating("nan interval", 0.0, nan, [&] { ++calls; });
    host().schedule_repeating("inf delay", inf, 1.0, [&] { ++calls; });
    EXPECT_FALSE(host().is_scheduled());
    EXPECT_EQ(log_lines().size(), 3U);
    // Refusals are logged in the order of the requests, so the second line is about the repeating
    // call with the NaN interval.
    EXPECT_EQ(log_lines()[1],
              "[error] Host on \"Host\": delayed call \"nan interval\" refused: its delay and "
              "interval must be finite numbers of seconds");
    engine().run_frames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(TimingTest, RepeatingCallFasterThanTheFrameCatchesUpBoundedThenDropsTheBacklog) {
    struct Case {
        double interval;
        std::vector<int> per_frame;
    };
    // 60 frames a second: four calls of 1/240 s fit a frame (five in the first, which also runs
    // the call at 0); a call every 1/10,000 s would be 167 a frame, so it runs the most a frame
    // allows and never falls further behind.
    const std::vector<Case> cases{
        {1.0 / 240.0, {5, 4, 4, 4}},
        {1.0 / 10'000.0, {16, 16, 16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        // A new engine puts the clock back to 0, so that both cases count from a true first frame.
        Engine::reset();
        Host& fast = Engine::current().create_object("Fast").add_component<Host>();
        int calls = 0;
        fast.schedule_repeating("fast", 0.0, c.interval, [&] { ++calls; });
        std::vector<int> per_frame;
        for (std::size_t frame = 0; frame < c.per_frame.size(); ++frame) {
            // Cleared before each step, so that an entry holds the calls of one frame and not a
            // running total.
            calls = 0;
            Engine::current().step();
            per_frame.push_back(calls);
        }
        EXPECT_EQ(per_frame, c.per_frame);
    }
}

TEST_F(TimingTest, DueCallsRunInDueOrderAndACancelledOneNeverRuns) {
    std::vector<std::string> order;
    Host& other = engine().create_object("Other").add_component<Host>();
    // Asked for out of time order, so the queue must sort them.
    host().schedule("late", 0.30, [&] { order.push_back("late"); });
    host().schedule("early", 0.10, [&] { order.push_back("early"); });
    other.schedule("same time, asked first", 0.20, [&] { order.push_back("first"); });
    host().schedule("same time, asked second", 0.20, [&] {
        order.push_back("second");
        // The victim is due in this very frame and comes after "second" because it was asked for
        // later. It has to be dropped even though its time has come.
        other.cancel_scheduled("victim");
        host().cancel_scheduled("same time, asked second");  // itself, while it runs
    });
    other.schedule("victim", 0.20, [&] { order.push_back("victim"); });
    host().schedule_repeating("every tenth", 0.05, 0.10, [&] { order.push_back("tick"); });
    engine().run_for(0.35);
    // By due time: tick 0.05, early 0.10, tick 0.15, first and second 0.20, tick 0.25, late 0.30,
    // tick 0.35. Equal times keep the order of asking, and the last tick falls on the end of the
    // run.
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "early", "tick", "first", "second", "tick",
                                               "late", "tick"}));
    EXPECT_FALSE(other.is_scheduled());
    EXPECT_TRUE(host().is_scheduled("every tenth"));
}

// Calls that repeat every frame run in the same order as every other due call, and one cancelled
// by an earlier call of the frame does not run in it; one asked for during the phase starts next
// frame.
TEST_F(TimingTest, EveryFrameCallsKeepTheDueOrderAndStopInTheFrameTheyAreCancelled) {
    constexpr double kStep = 1.0 / 60.0;
    std::vector<std::string> order;
    int a_runs = 0;
    // An interval of 0 means one run in each frame, with no catching up.
    host().schedule_repeating("a", 0.0, 0.0, [&] {
        order.push_back("a");
        // In the third frame "a" runs ahead of "b", so "b" is cancelled before its turn. "c" joins
        // while the phase is under way and first runs in the fourth frame.
        if (++a_runs == 3) {
            host().cancel_scheduled("b");
            host().schedule_repeating("c", 0.0, 0.0, [&] { order.push_back("c"); });
        }
    });
    // Due 1.5 frames in, so it runs in the second frame, while the 0.5 of "b" below falls in the
    // first.
    host().schedule("once", 1.5 * kStep, [&] { order.push_back("once"); });
    host().schedule_repeating("b", 0.5 * kStep, 0.0, [&] { order.push_back("b"); });
    engine().run_frames(4);
    host().cancel_scheduled("a");
    engine().step();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b",          // the first frame
                                               "a", "b", "once",  // the second
                                               "a",               // the third
                                               "a", "c",          // the fourth
                                               "c"}));
    EXPECT_FALSE(host().is_scheduled("b"));
    EXPECT_TRUE(host().is_scheduled("c"));
}

TEST_F(TimingTest, AnEveryFrameCallThatEndsEverythingEndsTheWalkAndItself) {
    // A scheduler of its own, so a call can reach what only the engine's teardown calls.
    struct Faults : FaultSink {
        void report_fault(Component&, std::string_view, std::exception_ptr) override {}
    } faults;
    Logger logger;
    // Declared after the logger and the fault sink it is given, so it is destroyed before them.
    Scheduler scheduler(engine().clock(), logger, engine().world(), faults);
    std::vector<std::string> ran;
    bool armed = false;
    for (const std::string name : {"a", "ends everything", "c"}) {
        // The name is captured by copy because the loop variable is gone by the time the call
        // runs; the rest lives in the test body and can be captured by reference.
        scheduler.schedule(host(), name, 0.0, 0.0, [&, name] {
            ran.push_back(name);
            if (armed && name == "ends everything") {
                scheduler.end_everything();
            }
        });
    }
    scheduler.run_due_calls();  // the first runs, from the queue; then they repeat each frame
    // Armed only after one harmless pass, so that all three have become every-frame calls by the
    // time one of them ends everything during the walk.
    armed = true;
    ran.clear();
    scheduler.run_due_calls();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "ends everything"}));
    ran.clear();
    scheduler.run_due_calls();
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(scheduler.is_scheduled(host().id()));
    // No every-frame work may be left behind, not even the call that was running when everything
    // ended.
    EXPECT_TRUE(scheduler.waits_on_due_times_only());
}

TEST_F(TimingTest, KeysMadeOnTheFlyStayExactOverThousandsOfCalls) {
    // More distinct keys than the engine keeps unused, so old ones are swept along the way.
    int fired = 0;
    for (int wave = 0; wave < 3000; ++wave) {
        host().schedule("wave " + std::to_string(wave), 0.0, [&] { ++fired; });
        // Lets the keys pile up a hundred at a time and then fires them in one step, so that keys
        // fall out of use while new ones keep coming.
        if (wave % 100 == 99) {
            engine().step();
        }
    }
    engine().step();
    EXPECT_EQ(fired, 3000);
    EXPECT_FALSE(host().is_scheduled());

    std::vector<std::string> ran;
    // These keys were used and done with above. Asking for them again must match them exactly,
    // even if they were swept in between.
    for (const std::string key : {"wave 7", "wave 8", "wave 2999"}) {
        host().schedule(key, 0.5, [&ran, key] { ran.push_back(key); });
    }
    host().cancel_scheduled("wave 7");
    host().cancel_scheduled("never asked for");
    EXPECT_FALSE(host().is_scheduled("wave 7"));
    EXPECT_TRUE(host().is_scheduled("wave 8"));
    // Used in an earlier wave but not asked for again, so it must read the same as a key that was
    // never used.
    EXPECT_FALSE(host().is_scheduled("wave 9"));
    EXPECT_FALSE(host().is_scheduled("never asked for"));
    engine().run_for(1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"wave 8", "wave 2999"}));
}

/// Runs its action when the last call holding it lets it go.
struct OnRelease {
    std::function<void()> action;
    explicit OnRelease(std::function<void()> then) : action(std::move(then)) {}
    // A copy would run the action a second time when it was destroyed.
    OnRelease(const OnRelease&) = delete;
    OnRelease& operator=(const OnRelease&) = delete;
    ~OnRelease() {
        // Calling an empty std::function throws, and an exception leaving a destructor ends the
        // program.
        if (action) {
            action();
        }
    }
};

TEST_F(TimingTest, CapturesWhoseDestructorsCallBackIntoTheScheduler) {
    std::vector<std::string> ran;
    const auto note = [&ran](std::string what) { return [&ran, what] { ran.push_back(what); }; };

    // Letting go of a cancelled call's captures cancels the very call the key walk goes to next.
    host().schedule("b", 0.5, note("b"));
    auto cancels_b = std::make_shared<OnRelease>([this] { host().cancel_scheduled("b"); });
    host().schedule("a", 0.5, [cancels_b, &ran] { ran.push_back("a"); });
    // Gives up the test's own share, so the scheduled call is the last holder and dropping that
    // call runs the action.
    cancels_b.reset();
    host().schedule("a", 0.5, note("a again"));
    host().schedule("c", 0.5, note("c"));
    // Dropping the first "a" frees its captures, which cancels "b" while this cancel is still at
    // work. The second call under "a" must go too, and "c" must stay.
    host().cancel_scheduled("a");
    EXPECT_FALSE(host().is_scheduled("b"));
    EXPECT_TRUE(host().is_scheduled("c"));

    // A fired call's captures schedule another call as they go.
    auto schedules_more = std::make_shared<OnRelease>(
        [this, &ran] { host().schedule("after", 0.0, [&ran] { ran.push_back("after"); }); });
    host().schedule("once", 0.0, [schedules_more, &ran] { ran.push_back("once"); });
    // As above, the scheduled call is now the last holder, so "after" is asked for when "once" has
    // fired and its closure is freed.
    schedules_more.reset();
    engine().run_for(1.0);
    // "after" has no delay and so comes ahead of "c", which is due at 0.5 s. Nothing cancelled
    // shows up.
    EXPECT_EQ(ran, (std::vector<std::string>{"once", "after", "c"}));
    EXPECT_FALSE(host().is_scheduled());
}

TEST_F(TimingTest, DueSequencesResumeInTheOrderTheyWereStarted) {
    std::vector<int> order;
    bool open = false;
    host().start_sequence([&]() -> Sequence {
        co_await wait::scaled_seconds(0.5);
        order.push_back(1);
    });
    host().start_sequence([&]() -> Sequence {
        co_await wait::until([&] { return open; });
        order.push_back(2);
    });
    host().start_sequence([&]() -> Sequence {
        co_await wait::real_seconds(0.5);
        order.push_back(3);
    });
    // 29 frames make 29/60 = 0.483 s, short of both timed waits, and the gate is still closed.
    engine().run_frames(29);
    EXPECT_TRUE(order.empty());
    open = true;
    engine().step();  // 0.5 s: all three are due in this frame
    // A game time wait, a condition and a real time wait come due together, and the order is that
    // of starting, not of the kind of wait.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Counts its starts and updates, so that a test can tell a component stepped exactly once from one
// skipped or stepped twice.
struct Stepper : Component {
    static constexpr std::string_view kTypeName = "Stepper";
    int starts = 0;
    int steps = 0;
    void on_start() override { ++starts; }
    void on_update() override { ++steps; }
};

// Frames with only far-off work skip their phases; whatever is added between them must still run
// in the very next frame, in its phase.
TEST_F(TimingTest, WorkAddedBetweenWaitingFramesRunsInTheNextFrame) {
    struct Case {
        const char* what;
        // Adds one kind of work and returns a check to be made after the next frame. The flags are
        // shared pointers because they must outlive the function that creates them.
        std::function<std::function<bool()>(Engine&, Host&)> add;
    };
    const std::vector<Case> cases{
        {"a call due now",
         [](Engine&, Host& host) {
             auto fired = std::make_shared<bool>(false);
             host.schedule("now", 0.0, [fired] { *fired = true; });
             return std::function<bool()>([fired] { return *fired; });
         }},
        {"a sequence waiting a frame",
         [](Engine&, Host& host) {
             auto resumed = std::make_shared<bool>(false);
             host.start_sequence([resumed]() -> Sequence {
                 // The start call runs the body up to this wait, so the flag can be set only by a
                 // resume in a later frame.
                 co_await wait::next_frame();
                 *resumed = true;
             });
             return std::function<bool()>([resumed] { return *resumed; });
         }},
        {"a new stepping component",
         [](Engine& engine, Host&) {
             Stepper& stepper = engine.create_object("New").add_component<Stepper>();
             return std::function<bool()>(
                 [&stepper] { return stepper.starts == 1 && stepper.steps == 1; });
         }},
        {"an enabled component",
         [](Engine&, Host& host) {
             // The component that the loop below added and disabled before the waiting frames.
             Stepper& stepper = *host.object().get_component<Stepper>();
             stepper.set_enabled(true);
             return std::function<bool()>([&stepper] { return stepper.steps == 1; });
         }},
        {"a repeating call every frame, its wait cancelled",
         [](Engine&, Host& host) {
             auto fired = std::make_shared<int>(0);
             // Takes away the one timed call, leaving the every-frame call as the only scheduled
             // work.
             host.cancel_scheduled("far");
             host.schedule_repeating("each", 0.0, 0.0, [fired] { ++*fired; });
             return std::function<bool()>([fired] { return *fired == 1; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine& engine = Engine::reset();
        Host& waiting = engine.create_object("Host").add_component<Host>();
        Stepper& off = waiting.object().add_component<Stepper>();
        // Disabled, so that it gives the waiting frames nothing to do.
        off.set_enabled(false);
        waiting.schedule("far", 1e6, [] { FAIL() << "a far-off call ran"; });
        // Lets the engine settle into frames with only far-off work before anything is added.
        engine.run_frames(3);
        const std::function<bool()> ran = c.add(engine, waiting);
        engine.step();
        // Checked after exactly one step, because several of the checks ask for a count of 1 and
        // would fail a frame later.
        EXPECT_TRUE(ran());
        engine.run_frames(3);
    }
}

// due_from turns "now + tolerance < due" into a single comparison of now with a precomputed time.
// Plain subtraction is not exact enough: for due 1e-6 it gives 0, yet a tiny negative now plus the
// tolerance rounds to 1e-6, which is not below due, although now is below 0.
TEST(DueFromTest, AQuietClockReadingIsOneTheToleranceStillKeepsShortOfTheDueTime) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double tolerance = 1e-6;
    const auto below = [](double x) { return std::nextafter(x, -inf); };
    const auto above = [](double x) { return std::nextafter(x, inf); };
    for (const double due :
         {1.0, 0.5, 1.0 / 3.0, 0.0, -3.0, 1e-7, 1e-6, 1e9 + 0.1, 1e300,
          std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(due);
        const double from = due_from(due, tolerance);
        // The answer has to change exactly at from, so the neighbouring doubles on both sides are
        // tried. For a due time of 1e300 the tolerance vanishes in rounding and the change comes
        // at the due time itself.
        for (const double now : {below(below(from)), below(from), from, above(from)}) {
            EXPECT_EQ(now < from, now + tolerance < due) << "at " << now;
        }
    }
    EXPECT_EQ(due_from(inf, tolerance), inf) << "nothing waiting: quiet at every finite reading";
    EXPECT_EQ(due_from(-inf, tolerance), -inf) << "work to do: never quiet";
}

TEST(EngineConfigTest, FrameSettingsOutOfRangeAreRefusedAndTheDefaultsUsed) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        EngineConfig config;
        std::string error;
    };
    const std::vector<Case> cases{
        {{.fixed_step = 0.0}, "Frame length 0.000000 refused"},
        {{.fixed_step = -1.0}, "Frame length -1.000000 refused"},
        {{.fixed_step = nan}, "Frame length nan refused"},
        {{.fixed_step = std::numeric_limits<double>::infinity()}, "Frame length inf refused"},
        {{.background_load_frames = 0}, "Background load length of 0 frames refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Engine& e = Engine::reset(c.config);
        ASSERT_EQ(e.logger().lines().size(), 1U);
        // rfind with position 0 can match only at the start, so this checks the beginning of the
        // line and leaves the rest of the message free.
        EXPECT_EQ(e.logger().lines()[0].rfind("[error] " + c.error, 0), 0U)
            << e.logger().lines()[0];
        e.run_for(1.0);
        // 60 frames in one second show that the default frame length is in use, also in the case
        // where only the background load length was refused.
        EXPECT_EQ(e.clock().frame, 60U);
    }
    Engine& e = Engine::reset();
    e.run_for(std::numeric_limits<double>::infinity());
    e.run_for(nan);
    e.step(nan);
    // The three calls leave three log lines but a single frame, and that frame adds no time to the
    // real clock.
    EXPECT_EQ(e.clock().frame, 1U);
    EXPECT_EQ(e.clock().real_now, 0.0);
    EXPECT_EQ(e.logger().lines().size(), 3U);
    // There is no fixture here to clean up, so the test itself leaves a new engine with default
    // settings behind.
    Engine::reset();
}

}  // namespace
}  // namespace sortie::engine
