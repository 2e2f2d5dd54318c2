/*
 * Turns each co_await in a sequence into a WaitCondition. await_transform() builds the condition
 * from the promise's own clock at the moment of the co_await, and await_suspend() then moves it
 * into the promise, where the coroutine's runner can read it. Nothing here resumes a sequence or
 * checks whether its wait is over. The LoadOperation queries answer from the shared LoadState.
 */
#include "platform/engine/sequence.hpp"

#include <cmath>

#include "platform/engine/clock.hpp"
#include "platform/engine/scenes/load_state.hpp"

namespace sortie::engine {
namespace {

constexpr Clock kStill{};

WaitCondition begin_wait(const Clock* clock, WaitCondition::Kind kind) {
    WaitCondition wait;
    wait.kind = kind;
    wait.suspended_in_frame = (clock != nullptr ? *clock : kStill).frame;
    return wait;
}

WaitCondition timed_wait(const Clock* clock, WaitCondition::Kind kind, double now, double seconds) {
    WaitCondition wait = begin_wait(clock, kind);
    // The refused time is only recorded: NaN still leaves until at now and +infinity makes it
    // infinite, so refused_seconds has to be looked at before until.
    if (!std::isfinite(seconds)) [[unlikely]] {
        wait.refused_seconds = seconds;
    }
    // At now = 12.5, a wait of 2 gives 14.5 and a wait of -2 gives 12.5.
    wait.until = now + (seconds > 0.0 ? seconds : 0.0);
    return wait;
}

}  // namespace

bool LoadOperation::is_done() const {
    return state_ != nullptr && state_->done();
}

bool LoadOperation::failed() const {
    // Without a state this is true, so ended() holds and a wait on an empty operation has an end.
    return state_ == nullptr || state_->failed();
}

float LoadOperation::progress() const {
    return state_ != nullptr ? state_->progress() : 0.0f;
}

void Sequence::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
    promise.wait = std::move(condition);
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::ScaledSeconds w) {
    const double now = clock != nullptr ? clock->scaled_now : 0.0;
    return {*this, timed_wait(clock, WaitCondition::Kind::scaled_time, now, w.seconds)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::RealSeconds w) {
    const double now = clock != nullptr ? clock->real_now : 0.0;
    return {*this, timed_wait(clock, WaitCondition::Kind::real_time, now, w.seconds)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::NextFrame) {
    return {*this, begin_wait(clock, WaitCondition::Kind::next_frame)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::Until w) {
    WaitCondition wait = begin_wait(clock, WaitCondition::Kind::condition);
    wait.condition = std::move(w.condition);
    return {*this, std::move(wait)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::ForLoad w) {
    WaitCondition wait = begin_wait(clock, WaitCondition::Kind::load);
    wait.load = std::move(w.operation);
    return {*this, std::move(wait)};
}

}  // namespace sortie::engine
