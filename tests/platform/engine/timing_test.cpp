#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/services.hpp"

namespace sortie::engine {
namespace {

using sortie::testing::FreshEngineTest;

struct Host : Component {
    static constexpr std::string_view kTypeName = "Host";
};

class TimingTest : public FreshEngineTest {
  protected:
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
    host().start_sequence(typing());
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
    host().start_sequence(scaled_wait());
    auto real_wait = [&]() -> Sequence {
        co_await wait::real_seconds(1.0);
        real_done = true;
    };
    host().start_sequence(real_wait());
    Time::set_scale(0.0f);
    engine().run_for(2.0);
    EXPECT_FALSE(scaled_done);
    EXPECT_TRUE(real_done);
    Time::set_scale(1.0f);
    engine().run_for(1.0);
    EXPECT_TRUE(scaled_done);
}

TEST_F(TimingTest, ScaledWaitFollowsTheTimeScale) {
    std::uint64_t resumed_in = 0;
    Time::set_scale(5.0f);
    auto timed = [&]() -> Sequence {
        co_await wait::scaled_seconds(1.0);
        resumed_in = Time::frame();
    };
    host().start_sequence(timed());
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
    host().start_sequence(gated());
    engine().run_frames(5);
    EXPECT_EQ(frames_seen, 0);
    open = true;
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
    host().start_sequence(ticker());
    engine().run_frames(2);
    EXPECT_EQ(ticks, 3);
    host().object().set_active(false);
    host().object().set_active(true);
    engine().run_frames(2);
    EXPECT_EQ(ticks, 3) << "hiding the object ended the sequence for good";

    host().start_sequence(ticker());
    engine().destroy(host().object());
    engine().run_frames(2);
    EXPECT_EQ(ticks, 4);
}

TEST_F(TimingTest, SequenceThatThrowsIsReported) {
    auto failing = []() -> Sequence {
        co_await wait::next_frame();
        throw std::runtime_error("bad step");
    };
    host().start_sequence(failing());
    engine().run_frames(2);
    ASSERT_EQ(log_lines().size(), 1U);
    EXPECT_EQ(log_lines()[0], "[error] Host on \"Host\" failed in sequence: bad step");
}

TEST_F(TimingTest, RepeatingCallFirstWithoutDelayThenEverySecondOfGameTime) {
    std::vector<std::uint64_t> frames;
    Time::set_scale(5.0f);
    host().schedule_repeating("GameTimer", 0.0, 1.0, [&] { frames.push_back(Time::frame()); });
    engine().run_frames(36);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 12, 24, 36}));
}

TEST_F(TimingTest, CancellingStopsRepeatingAndDelayedCallsOfThatComponentOnly) {
    Host& other = engine().create_object("Other").add_component<Host>();
    int repeats = 0;
    int delayed = 0;
    int others = 0;
    host().schedule_repeating("tick", 0.5, 0.5, [&] { ++repeats; });
    host().schedule("later", 3.0, [&] { ++delayed; });
    other.schedule("later", 3.0, [&] { ++others; });
    engine().run_for(1.05);
    EXPECT_EQ(repeats, 2);
    EXPECT_TRUE(host().is_scheduled("tick"));
    host().cancel_scheduled();
    EXPECT_FALSE(host().is_scheduled());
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
    engine().run_for(5.0);
    EXPECT_EQ(calls, 0);
    Time::set_scale(1.0f);
    engine().run_for(1.1);
    EXPECT_EQ(calls, 1);

    host().schedule("again", 0.5, [&] { ++calls; });
    engine().destroy(host());
    engine().run_for(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimingTest, TimeScaleRefusesNegativeAndNonFiniteValues) {
    Time::set_scale(-1.0f);
    Time::set_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::scale(), 1.0f);
    EXPECT_EQ(log_lines().size(), 2U);
}

}  // namespace
}  // namespace sortie::engine
