#include "platform/engine/sequence.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"

namespace sortie::engine {
namespace {

WaitCondition begin_wait(WaitCondition::Kind kind) {
    WaitCondition wait;
    wait.kind = kind;
    wait.suspended_in_frame = Engine::current().clock().frame;
    return wait;
}

}  // namespace

bool LoadOperation::is_done() const {
    return state_ != nullptr && state_->done();
}

float LoadOperation::progress() const {
    return state_ != nullptr ? state_->progress() : 0.0f;
}

void Sequence::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
    promise.wait = std::move(condition);
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::ScaledSeconds w) {
    WaitCondition wait = begin_wait(WaitCondition::Kind::scaled_time);
    wait.until = Engine::current().clock().scaled_now + std::max(0.0, w.seconds);
    return {*this, std::move(wait)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::RealSeconds w) {
    WaitCondition wait = begin_wait(WaitCondition::Kind::real_time);
    wait.until = Engine::current().clock().real_now + std::max(0.0, w.seconds);
    return {*this, std::move(wait)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::NextFrame) {
    return {*this, begin_wait(WaitCondition::Kind::next_frame)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::Until w) {
    WaitCondition wait = begin_wait(WaitCondition::Kind::condition);
    wait.condition = std::move(w.condition);
    return {*this, std::move(wait)};
}

Sequence::promise_type::Awaiter Sequence::promise_type::await_transform(wait::ForLoad w) {
    WaitCondition wait = begin_wait(WaitCondition::Kind::load);
    wait.load = std::move(w.operation);
    return {*this, std::move(wait)};
}

}  // namespace sortie::engine
