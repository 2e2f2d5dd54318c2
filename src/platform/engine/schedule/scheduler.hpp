#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/clock.hpp"
#include "platform/engine/handle.hpp"
#include "platform/engine/schedule/call_keys.hpp"
#include "platform/engine/schedule/stable_slots.hpp"
#include "platform/engine/schedule/time_queue.hpp"
#include "platform/engine/sequence.hpp"

namespace sortie::engine {

class Component;
class Logger;
class ObjectWorld;

/// Where a failing call or sequence is reported: the engine's fault boundary.
class FaultSink {
  public:
    virtual void report_fault(Component& component, std::string_view moment,
                              std::exception_ptr error) = 0;

  protected:
    FaultSink() = default;
    FaultSink(const FaultSink&) = default;
    FaultSink& operator=(const FaultSink&) = default;
    ~FaultSink() = default;
};

/// Scheduled work: delayed and repeating calls and resumable sequences. Work is kept per owning
/// component, so cancelling or destroying an owner costs its own work only; timed work waits in
/// queues ordered by due time, so a frame costs what is due, not everything waiting. A fired call
/// runs where it is stored: nothing is copied or allocated for it.
class Scheduler {
  public:
    /// A repeating call due more often than the frame runs each missed call, up to this many a
    /// frame; past that the backlog is dropped and it goes on one interval from now, so a call
    /// faster than the frame can never fall behind without bound. An interval of 0 runs once a
    /// frame.
    static constexpr int kMostRepeatsPerFrame = 16;

    /// Takes what it uses: the clock its times are on, the log for refusals, the world whose
    /// components own the work, and where faults go.
    Scheduler(const Clock& clock, Logger& logger, const ObjectWorld& world, FaultSink& faults);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// `interval` below 0 makes a one-off delayed call. Non-finite times are refused with an
    /// error line. The key is copied into the call's record, which keeps its room when reused.
    void schedule(Component& owner, std::string_view key, double delay, double interval,
                  std::function<void()>&& call);
    void cancel(ComponentId owner);
    void cancel(ComponentId owner, std::string_view key);
    [[nodiscard]] bool is_scheduled(ComponentId owner) const;
    [[nodiscard]] bool is_scheduled(ComponentId owner, std::string_view key) const;

    /// Runs the first step now. The maker, when there is one, lives as long as the sequence.
    void start(Component& owner, Sequence sequence, std::unique_ptr<detail::SequenceMaker> maker);
    void stop_sequences(ComponentId owner);

    /// True while nothing is due at these clock readings and nothing else waits for a frame: no
    /// every-frame call, no polled wait, nothing to drop or sweep. Exact from one frame's end
    /// (settle) to the next change of work, which undoes it; the frame then runs every phase. The
    /// readings are the caller's, so a frame that has just advanced the clock compares what it
    /// holds instead of reading the clock back.
    [[nodiscard]] bool quiet_at(double scaled_now, double real_now) const {
        return scaled_now < quiet_scaled_below_ && real_now < quiet_real_below_;
    }
    /// End of a frame: works out how long the scheduler stays quiet, if it can at all.
    void settle();
    /// Whether only due times stand between the next frames and work; for checking quiet_at().
    [[nodiscard]] bool waits_on_due_times_only() const;

    /// Frame phases. Inline, so a frame with nothing waiting pays a test for each and no call.
    void run_due_calls() {
        if (!every_frame_.empty() ||
            call_queue_.soonest_due() <= clock_.scaled_now + kClockTolerance || stale_piled_up()) {
            run_due_calls_now();
        } else if (call_queue_.empty()) {
            stale_call_entries_ = 0;  // none can wait in an empty queue
        }
    }
    void run_sequences() {
        if (!polled_.empty() ||
            scaled_waits_.soonest_due() <= clock_.scaled_now + kClockTolerance ||
            real_waits_.soonest_due() <= clock_.real_now + kClockTolerance) {
            run_sequences_now();
        }
        drop_ended_sequences();
    }
    /// Takes ended sequences out before their frames go, since the locals' destructors may call
    /// back in and reach the scheduler.
    void drop_ended_sequences() {
        if (!ended_.empty()) {
            drop_ended_sequences_now();
        }
    }
    /// Frees the callables of calls refused since the last time (their owners were going).
    void drop_refused_calls() {
        if (!refused_calls_.empty()) {
            drop_refused_calls_now();
        }
    }

    /// Ends everything and refuses new work; for the engine's teardown. Returns false when there
    /// was nothing left to end.
    bool end_everything();
    void refuse_new_work() { refusing_ = true; }

  private:
    static constexpr std::uint32_t kNoCall = 0xFFFF'FFFF;
    /// Cancelled calls whose entries may wait in the queue before it is swept.
    static constexpr std::size_t kFewestStaleBeforeSweep = 64;

    /// What firing a one-off call touches, in one cache line.
    struct alignas(64) Call {
        std::function<void()> call;
        ComponentId owner;
        std::uint32_t generation = 1;
        /// Neighbours in the owner's list of calls.
        std::uint32_t previous = kNoCall;
        std::uint32_t next = kNoCall;
        std::uint32_t key = CallKeys::kNoKey;
        bool live = false;
        bool running = false;
        bool repeating = false;
    };
    /// What only a repeating call needs, kept apart so one-off calls never touch it.
    struct Repeat {
        double due = 0.0;
        double interval = 0.0;
        std::uint64_t serial = 0;
        std::uint64_t last_frame = 0;
        int in_frame = 0;
    };
    struct Running {
        ComponentId owner;
        std::uint32_t generation = 1;
        std::uint32_t owner_position = 0;
        std::uint64_t serial = 0;
        Sequence::Handle handle;
        std::unique_ptr<detail::SequenceMaker> maker;
        bool live = false;
        bool ended = false;
        bool running = false;
    };
    struct OwnerWork {
        ComponentId owner;
        std::uint32_t first_call = kNoCall;
        std::vector<std::uint32_t> sequences;
        /// Live calls, counted until they are indexed by key.
        std::uint32_t calls = 0;
        /// Once an owner has many calls: each key's newest call, the rest linked through
        /// `key_links_`, so finding and cancelling by key costs what has the key.
        std::unique_ptr<std::unordered_map<std::uint32_t, std::uint32_t>> by_key;
    };
    struct KeyLink {
        std::uint32_t previous = kNoCall;
        std::uint32_t next = kNoCall;
    };
    /// Calls an owner may have before they are indexed by key; below it a walk is cheaper.
    static constexpr std::uint32_t kIndexKeysFrom = 8;
    struct Polled {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
    };

    void run_due_calls_now();
    [[nodiscard]] bool stale_piled_up() const {
        return stale_call_entries_ > kFewestStaleBeforeSweep &&
               stale_call_entries_ * 2 > call_queue_.size();
    }
    void run_sequences_now();
    void drop_ended_sequences_now();
    void drop_refused_calls_now();
    /// Rounds of ending everything before the remains are kept to the process's end instead.
    static constexpr int kMostEndingRounds = 8;

    OwnerWork& work_of(ComponentId owner);
    /// Gives an owner's slot to a new owner, ending what the old one left behind.
    OwnerWork& take_over(ComponentId owner);
    [[nodiscard]] const OwnerWork* find_work(ComponentId owner) const;

    void link_call(OwnerWork& work, std::uint32_t slot);
    void index_keys(OwnerWork& work);
    void link_key(OwnerWork& work, std::uint32_t slot);
    void unlink_key(OwnerWork& work, std::uint32_t slot);
    void unlink_call(std::uint32_t slot);
    void cancel_call(std::uint32_t slot);
    void free_call(std::uint32_t slot);
    /// Gives back the slot of a call already out of its owner's list and no longer live.
    void release_call(std::uint32_t slot);
    void fire(std::uint32_t slot, double now);
    /// Runs a live call where it is stored, a fault reported against its owner.
    void run_call(Call& record, Component& owner);
    /// Fires a call that repeats every frame; false once it has ended.
    bool fire_every_frame(std::uint32_t slot);
    /// Runs the every-frame calls and the queue's due calls as one list in the queue's order.
    void run_every_frame_and_due(double now, std::uint64_t serial_limit);
    /// Takes in the every-frame calls that fired for the first time this phase.
    void join_every_frame();
    /// Kept out of the firing path: inside a catch block, for the exception in flight.
    [[gnu::cold]] void report_call_fault(Component& owner, std::uint32_t key);
    /// Counts a repeating call's run in this frame; false when it has run its most and waits.
    bool count_repeat(std::uint32_t slot, double now);

    void end_sequence(std::uint32_t slot);
    void resume(std::uint32_t slot);
    /// Files a suspended sequence under the wait it is in.
    void file(std::uint32_t slot);
    [[nodiscard]] bool wait_is_over(const WaitCondition& wait) const;

    /// Work changed since the last settle: not quiet until the end of the next frame.
    void mark_work() { quiet_scaled_below_ = -std::numeric_limits<double>::infinity(); }

    const Clock& clock_;
    Logger& logger_;
    const ObjectWorld& world_;
    FaultSink& faults_;
    bool refusing_ = false;
    std::uint64_t next_serial_ = 1;
    /// The clock readings at which the soonest work of the last settle falls due, tolerance
    /// included; -infinity while not quiet.
    double quiet_scaled_below_ = -std::numeric_limits<double>::infinity();
    double quiet_real_below_ = -std::numeric_limits<double>::infinity();

    StableSlots<Call> calls_;
    std::vector<Repeat> repeats_;     ///< By slot, grown when a repeating call first needs it.
    std::vector<KeyLink> key_links_;  ///< By slot, for calls of owners indexed by key.
    CallKeys keys_;
    TimeQueue call_queue_;
    std::size_t stale_call_entries_ = 0;
    /// Due calls that wait for the next frame's phase.
    std::vector<TimeQueue::Entry> deferred_calls_;
    /// Calls that repeat every frame (an interval of 0), in the queue's order. They are always
    /// due, so they live in a plain list walked each frame instead of leaving and rejoining the
    /// queue at every run.
    std::vector<TimeQueue::Entry> every_frame_;
    /// Counts the times `every_frame_` was emptied, so a walk over it sees a call end everything.
    std::uint64_t every_frame_emptied_ = 0;
    /// Every-frame calls that fired for the first time this phase, in the order they fired.
    std::vector<TimeQueue::Entry> joining_every_frame_;

    std::vector<std::unique_ptr<Running>> sequences_;
    std::vector<std::uint32_t> free_sequences_;
    TimeQueue scaled_waits_;
    TimeQueue real_waits_;
    std::vector<Polled> polled_;
    std::vector<std::uint32_t> ended_;
    std::vector<Polled> due_;

    std::vector<OwnerWork> owners_;  ///< By the owner's slot index.
    std::vector<std::function<void()>> refused_calls_;
};

}  // namespace sortie::engine
