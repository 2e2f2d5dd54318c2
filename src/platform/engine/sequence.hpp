#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace sortie::engine {

class LoadState;
struct Clock;

/// A background scene load. It always ends, done or failed: done once the new scene has replaced
/// the old one; failed when no scene has the name, a newer load supersedes it or the scene fails
/// to build. An operation that never started (default-made) counts as failed.
class LoadOperation {
  public:
    LoadOperation() = default;
    explicit LoadOperation(std::shared_ptr<LoadState> state) : state_(std::move(state)) {}

    [[nodiscard]] bool is_done() const;
    [[nodiscard]] bool failed() const;
    /// Done or failed: what a sequence waiting on the load waits for.
    [[nodiscard]] bool ended() const { return is_done() || failed(); }
    /// 0 to 1; reaches 1 only when done.
    [[nodiscard]] float progress() const;
    [[nodiscard]] bool valid() const { return state_ != nullptr; }

  private:
    std::shared_ptr<LoadState> state_;
};

/// What a suspended sequence waits for. Every wait names its clock.
struct WaitCondition {
    enum class Kind { next_frame, scaled_time, real_time, condition, load };
    Kind kind = Kind::next_frame;
    std::uint64_t suspended_in_frame = 0;
    double until = 0.0;  ///< On the clock the kind names.
    std::function<bool()> condition;
    LoadOperation load;
    /// A wait of a NaN or infinite time, refused: the sequence ends with an error line.
    std::optional<double> refused_seconds;
};

namespace wait {

struct ScaledSeconds {
    double seconds;
};
struct RealSeconds {
    double seconds;
};
struct NextFrame {};
struct Until {
    std::function<bool()> condition;
};
struct ForLoad {
    LoadOperation operation;
};

// The rule for times, here and for delayed and repeating calls: a NaN or infinite time is refused
// with an error line (the wait ends its sequence; the call is never made); a negative one counts
// as 0; a repeating call's interval must not be negative. Calls keep firing while their object is
// hidden, as the game expects; sequences end when it is hidden.

/// Seconds of game time: stretched by the time scale, held at scale 0.
inline ScaledSeconds scaled_seconds(double seconds) {
    return {seconds};
}
/// Seconds of real time: the time scale does not touch them.
inline RealSeconds real_seconds(double seconds) {
    return {seconds};
}
inline NextFrame next_frame() {
    return {};
}
inline Until until(std::function<bool()> condition) {
    return {std::move(condition)};
}
inline ForLoad for_load(LoadOperation operation) {
    return {std::move(operation)};
}

}  // namespace wait

/// A resumable sequence: a coroutine that a component starts. Its first step runs inside the start
/// call; it resumes between frames after each wait and ends when its component's object is disabled
/// or destroyed. Move-only, so exactly one owner resumes it.
class [[nodiscard]] Sequence {
  public:
    struct promise_type {
        WaitCondition wait;
        std::exception_ptr error;
        /// The clock of the engine running this sequence, set before its first step: waits read
        /// it, never whichever engine is current.
        const Clock* clock = nullptr;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            promise_type& promise;
            WaitCondition condition;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept;
            void await_resume() const noexcept {}
        };

        Awaiter await_transform(wait::ScaledSeconds w);
        Awaiter await_transform(wait::RealSeconds w);
        Awaiter await_transform(wait::NextFrame w);
        Awaiter await_transform(wait::Until w);
        Awaiter await_transform(wait::ForLoad w);
    };

    using Handle = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { destroy(); }

    /// Hands the coroutine over to its runner.
    Handle release() { return std::exchange(handle_, {}); }

  private:
    explicit Sequence(Handle handle) : handle_(handle) {}
    void destroy() {
        if (handle_) {
            handle_.destroy();
        }
    }

    Handle handle_;
};

namespace detail {

/// Holds the callable that made a running sequence. A lambda's captures live in its closure, and
/// the coroutine reads them through it, so the closure must last as long as the sequence.
class SequenceMaker {
  public:
    SequenceMaker() = default;
    SequenceMaker(const SequenceMaker&) = delete;
    SequenceMaker& operator=(const SequenceMaker&) = delete;
    virtual ~SequenceMaker() = default;
};

template <class F>
class HeldSequenceMaker final : public SequenceMaker {
  public:
    explicit HeldSequenceMaker(F make) : make_(std::move(make)) {}
    Sequence make() { return std::invoke(make_); }

  private:
    F make_;
};

}  // namespace detail

/// A callable that makes a sequence: what start_sequence keeps alive while the sequence runs.
template <class F>
concept SequenceFactory = std::is_invocable_r_v < Sequence,
        std::decay_t<F>
& > &&!std::is_same_v<std::remove_cvref_t<F>, Sequence>;

}  // namespace sortie::engine
