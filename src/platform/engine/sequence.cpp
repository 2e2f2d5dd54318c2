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

void Engine::start_sequence(Component& owner, Sequence sequence,
                            std::unique_ptr<detail::SequenceMaker> maker) {
    Sequence::Handle handle = sequence.release();
    if (!handle) {
        return;
    }
    if (owner.destroyed_ || tearing_down_ || !owner.object_->active_in_hierarchy()) {
        handle.destroy();
        maker.reset();
        logger_.error(std::string(owner.type_name()) + " on \"" + owner.object_->path() +
                      "\" cannot start a sequence while its object is inactive");
        return;
    }
    auto running = std::make_unique<RunningSequence>();
    running->handle = handle;
    running->maker = std::move(maker);
    running->owner = owner.id_;
    RunningSequence& started = *running;
    sequences_.push_back(std::move(running));
    resume(started, owner);
}

void Engine::stop_sequences(ComponentId owner) {
    for (auto& sequence : sequences_) {
        if (sequence->owner == owner) {
            sequence->ended = true;
        }
    }
}

void Engine::resume(RunningSequence& sequence, Component& owner) {
    sequence.running = true;
    sequence.handle.resume();
    sequence.running = false;
    auto& promise = sequence.handle.promise();
    if (promise.error) {
        report_fault(owner, "sequence", std::exchange(promise.error, {}));
        sequence.ended = true;
    } else if (sequence.handle.done()) {
        sequence.ended = true;
    }
}

bool Engine::wait_is_over(const WaitCondition& wait) const {
    if (clock_.frame <= wait.suspended_in_frame) {
        return false;
    }
    switch (wait.kind) {
        case WaitCondition::Kind::next_frame:
            return true;
        case WaitCondition::Kind::scaled_time:
            return clock_.scaled_now + kClockTolerance >= wait.until;
        case WaitCondition::Kind::real_time:
            return clock_.real_now + kClockTolerance >= wait.until;
        case WaitCondition::Kind::condition:
            return !wait.condition || wait.condition();
        case WaitCondition::Kind::load:
            return wait.load.is_done();
    }
    return true;
}

}  // namespace sortie::engine
