/*
 * Runs the delayed calls, repeating calls and sequences that components own. A call lives in a
 * reusable slot, linked into its owner's list, with an entry in a time queue or the every-frame
 * list; the entry's generation shows whether the slot has been reused since. A sequence resumes
 * once its wait is over and is filed again under its next wait, while ended ones are destroyed in
 * a separate pass. Callables and their destructors may call back in, so lists are detached and
 * counts settled before anything is destroyed.
 */
#include "platform/engine/schedule/scheduler.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>

#include "platform/engine/clock.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/text.hpp"
#include "platform/engine/world/object_world.hpp"

namespace sortie::engine {
namespace {

constexpr std::uint32_t kNotListed = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kLookAhead = 16;
/// Below this many every-frame calls their records stay in the caches from frame to frame, and
/// asking ahead only costs.
constexpr std::size_t kLookAheadFrom = 4096;

// Wraps to 1 and leaves out 0: after 4294967295 comes 1.
std::uint32_t next_generation(std::uint32_t generation) {
    return generation == std::numeric_limits<std::uint32_t>::max() ? 1 : generation + 1;
}

// Reuses the most recently freed slot before growing. The records sit behind unique_ptr, so
// growing the vector moves the pointers only, and a reference to a record stays good.
template <class Record>
std::uint32_t take_slot(std::vector<std::unique_ptr<Record>>& records,
                        std::vector<std::uint32_t>& free_slots) {
    if (!free_slots.empty()) {
        const std::uint32_t slot = free_slots.back();
        free_slots.pop_back();
        return slot;
    }
    records.push_back(std::make_unique<Record>());
    return static_cast<std::uint32_t>(records.size() - 1);
}

/// Swap-and-pop out of an owner's list, keeping the moved record's position right.
template <class Record>
void leave_list(std::vector<std::uint32_t>& list, Record& record,
                std::vector<std::unique_ptr<Record>>& records) {
    const std::uint32_t position = record.owner_position;
    // A record that is already off its list, as take_over() leaves them, has nothing to undo.
    if (position == kNotListed || position >= list.size()) {
        return;
    }
    const std::uint32_t moved = list.back();
    // Removing position 0 from {4, 7, 9} gives {9, 7}, and record 9 learns its new position 0.
    // When the record is itself the last one it is written twice, which is why kNotListed is
    // assigned at the end.
    list[position] = moved;
    records[moved]->owner_position = position;
    list.pop_back();
    record.owner_position = kNotListed;
}

}  // namespace

Scheduler::Scheduler(const Clock& clock, Logger& logger, const ObjectWorld& world,
                     FaultSink& faults)
    : clock_(clock), logger_(logger), world_(world), faults_(faults) {}

Scheduler::~Scheduler() {
    // Set first, so that what dying captures and frames schedule during the rounds lands among the
    // refused calls instead of the live queues.
    refusing_ = true;
    for (int round = 0; round < kMostEndingRounds && end_everything(); ++round) {
    }
    if (!refused_calls_.empty()) {
        // Each round's destructors refused another: keep the last to the end of the process.
        static auto* const kept = new std::vector<std::function<void()>>();
        std::move(refused_calls_.begin(), refused_calls_.end(), std::back_inserter(*kept));
    }
}

Scheduler::OwnerWork& Scheduler::work_of(ComponentId owner) {
    // Owners are stored by component index. Comparing the full id catches an index that now
    // belongs to another component, whose predecessor's work take_over() then clears out.
    if (owner.index < owners_.size() && owners_[owner.index].owner == owner) {
        return owners_[owner.index];
    }
    return take_over(owner);
}

Scheduler::OwnerWork& Scheduler::take_over(ComponentId owner) {
    if (owner.index >= owners_.size()) {
        owners_.resize(owner.index + 1);
    }
    OwnerWork& work = owners_[owner.index];
    // What the slot's earlier owner left behind goes with it. The new owner's list is empty
    // before any old callable dies, since their captures' destructors may call back in.
    const std::uint32_t left = std::exchange(work.first_call, kNoCall);
    // end_sequence() only marks, so this list does not change under the loop. Each position is
    // reset because the list itself is emptied next.
    for (const std::uint32_t slot : work.sequences) {
        sequences_[slot]->owner_position = kNotListed;
        end_sequence(slot);
    }
    work.sequences.clear();
    work.owner = owner;
    work.calls = 0;
    work.by_key.reset();
    std::vector<std::uint32_t> ending;
    for (std::uint32_t slot = left; slot != kNoCall;) {
        Call& record = calls_[slot];
        const std::uint32_t next = std::exchange(record.next, kNoCall);
        record.previous = kNoCall;
        record.live = false;
        if (!record.running) {  // a running one is freed once its call returns
            ending.push_back(slot);
        }
        slot = next;
    }
    // Each slot released here leaves one entry behind, to be skipped by its generation when it
    // comes up.
    stale_call_entries_ += ending.size();
    for (const std::uint32_t slot : ending) {
        release_call(slot);
    }
    // Looked up again, since a capture destroyed above may have scheduled for another component
    // and grown owners_, leaving `work` dangling.
    return owners_[owner.index];
}

const Scheduler::OwnerWork* Scheduler::find_work(ComponentId owner) const {
    if (owner.index >= owners_.size() || owners_[owner.index].owner != owner) {
        return nullptr;
    }
    return &owners_[owner.index];
}

// ---- Delayed and repeating calls

void Scheduler::settle() {
    // Only when due times are all that is waited for can a threshold tell when there is something
    // to do; otherwise the work mark is set again.
    if (!waits_on_due_times_only()) {
        mark_work();
        return;
    }
    // Calls and scaled-time sequences run on the same clock, so the sooner of the two sets one
    // threshold. Real-time waits have their own.
    quiet_scaled_below_ =
        due_from(std::min(call_queue_.soonest_due(), scaled_waits_.soonest_due()), kClockTolerance);
    quiet_real_below_ = due_from(real_waits_.soonest_due(), kClockTolerance);
}

bool Scheduler::waits_on_due_times_only() const {
    return every_frame_.empty() && joining_every_frame_.empty() && deferred_calls_.empty() &&
           polled_.empty() && ended_.empty() && refused_calls_.empty() && !stale_piled_up() &&
           (stale_call_entries_ == 0 || !call_queue_.empty());
}

void Scheduler::schedule(Component& owner, std::string_view key, double delay, double interval,
                         std::function<void()>&& call) {
    mark_work();
    if (refusing_ || owner.destroyed() || owner.dying_) {
        // Freed at the end of the frame, not now: a capture whose destructor schedules again
        // would otherwise recurse here for ever.
        refused_calls_.push_back(std::move(call));
        return;
    }
    // A NaN due time compares false with any other, so it could not take a place in the queue's
    // order.
    if (!std::isfinite(delay) || !std::isfinite(interval)) {
        logger_.error(std::string(owner.type_name()) + " on " + in_quotes(owner.object().path()) +
                      ": delayed call " + in_quotes(key) +
                      " refused: its delay and interval must be finite numbers of seconds");
        return;
    }
    owner.had_work_ = true;
    OwnerWork& work = work_of(owner.id());
    const std::uint32_t slot = calls_.take();
    Call& record = calls_[slot];
    record.owner = owner.id();
    record.key = keys_.hold(key);
    record.live = true;
    record.running = false;
    // A negative interval marks a call that runs once; 0 or more repeats.
    record.repeating = interval >= 0.0;
    record.call = std::move(call);
    link_call(work, slot);
    // A negative delay counts as 0: at a scaled time of 10, delays of -2 and 0 both give a due
    // time of 10.
    const double due = clock_.scaled_now + std::max(delay, 0.0);
    // Serials grow in scheduling order. The run phase notes the next one when it starts and defers
    // calls numbered from there on.
    const std::uint64_t serial = next_serial_++;
    if (record.repeating) {
        // Repeat data lies in an array parallel to the calls, under the same slot number, and
        // grows only when a repeating call needs it.
        if (repeats_.size() < calls_.size()) {
            repeats_.resize(calls_.size());
        }
        repeats_[slot] = {due, interval, serial, 0, 0};
    }
    call_queue_.push({due, serial, slot, record.generation});
}

// Adds the call at the head, so an owner's list runs newest first. Short lists are searched
// directly and only counted; the call that takes the count past kIndexKeysFrom builds the key
// index, and later ones go straight into it.
inline void Scheduler::link_call(OwnerWork& work, std::uint32_t slot) {
    Call& record = calls_[slot];
    record.previous = kNoCall;
    record.next = work.first_call;
    if (work.first_call != kNoCall) {
        calls_[work.first_call].previous = slot;
    }
    work.first_call = slot;
    if (work.by_key) {
        link_key(work, slot);
    } else if (++work.calls > kIndexKeysFrom) {
        index_keys(work);
    }
}

// The call that tipped the count is already in the owner's list, so it is indexed here together
// with the others.
void Scheduler::index_keys(OwnerWork& work) {
    work.by_key = std::make_unique<std::unordered_map<std::uint32_t, std::uint32_t>>();
    // Oldest first, so each key's list runs newest first like the owner's.
    std::vector<std::uint32_t> slots;
    for (std::uint32_t slot = work.first_call; slot != kNoCall; slot = calls_[slot].next) {
        slots.push_back(slot);
    }
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        link_key(work, *it);
    }
}

// Puts the call at the head of the list for its key. If slot 3 and then slot 8 share a key, the
// index points to 8, whose next is 3, and 3 has 8 as its previous.
void Scheduler::link_key(OwnerWork& work, std::uint32_t slot) {
    if (key_links_.size() < calls_.size()) {
        key_links_.resize(calls_.size());
    }
    const auto [head, fresh] = work.by_key->try_emplace(calls_[slot].key, slot);
    key_links_[slot] = {kNoCall, fresh ? kNoCall : head->second};
    if (!fresh) {
        key_links_[head->second].previous = slot;
        head->second = slot;
    }
}

// A call inside its key's list is bridged over, a head with followers hands the index entry to the
// next call, and the last one erases the entry. So a key found in the index has at least one call,
// which is_scheduled() relies on. The record must still have its key here, so this comes before
// release_call().
void Scheduler::unlink_key(OwnerWork& work, std::uint32_t slot) {
    const KeyLink link = key_links_[slot];
    if (link.previous != kNoCall) {
        key_links_[link.previous].next = link.next;
    } else if (link.next != kNoCall) {
        (*work.by_key)[calls_[slot].key] = link.next;
    } else {
        work.by_key->erase(calls_[slot].key);
    }
    if (link.next != kNoCall) {
        key_links_[link.next].previous = link.previous;
    }
}

inline void Scheduler::unlink_call(std::uint32_t slot) {
    Call& record = calls_[slot];
    // A live call's owner still holds its slot in owners_: a new owner of that slot takes the
    // old owner's calls out first.
    OwnerWork& work = owners_[record.owner.index];
    // The count is kept only while there is no index. Once the index exists it stands still until
    // the owner's calls are all cleared together, which resets both.
    if (work.by_key) {
        unlink_key(work, slot);
    } else {
        --work.calls;
    }
    if (record.previous != kNoCall) {
        calls_[record.previous].next = record.next;
    } else {
        owners_[record.owner.index].first_call = record.next;
    }
    if (record.next != kNoCall) {
        calls_[record.next].previous = record.previous;
    }
    record.previous = kNoCall;
    record.next = kNoCall;
}

// Ends one call. A running one is only unlinked and marked, because destroying a callable while it
// executes would take its captures away from under it; fire() or fire_every_frame() frees it
// afterwards. A waiting one is freed at once.
void Scheduler::cancel_call(std::uint32_t slot) {
    Call& record = calls_[slot];
    if (!record.live) {
        return;
    }
    if (record.running) {
        record.live = false;
        unlink_call(slot);  // freed once its own call returns
        return;
    }
    ++stale_call_entries_;  // its one entry still waits in the queue
    free_call(slot);
}

inline void Scheduler::free_call(std::uint32_t slot) {
    Call& record = calls_[slot];
    // A call cancelled while it ran is already unlinked and no longer live; unlinking it twice
    // would damage the owner's list.
    if (record.live) {
        record.live = false;
        unlink_call(slot);
    }
    release_call(slot);
}

inline void Scheduler::release_call(std::uint32_t slot) {
    Call& record = calls_[slot];
    // Changed before the callable dies, so an entry still queued for this slot no longer matches
    // whatever happens next.
    record.generation = next_generation(record.generation);
    keys_.release(record.key);
    record.key = CallKeys::kNoKey;
    // The callable's captures die once the books are straight, since their destructors may call
    // back in; the slot is handed out again only after that.
    record.call = nullptr;
    calls_.give_back(slot);
}

void Scheduler::cancel(ComponentId owner) {
    mark_work();
    // Also covers an index now held by another component, whose calls must not be touched.
    if (find_work(owner) == nullptr) {
        return;
    }
    // The whole list comes off before any callable dies: a capture's destructor that schedules
    // again on this owner adds to a fresh list instead of feeding this loop for ever.
    std::vector<std::uint32_t> ending;
    owners_[owner.index].calls = 0;
    owners_[owner.index].by_key.reset();
    for (std::uint32_t slot = std::exchange(owners_[owner.index].first_call, kNoCall);
         slot != kNoCall;) {
        Call& record = calls_[slot];
        const std::uint32_t next = std::exchange(record.next, kNoCall);
        record.previous = kNoCall;
        // Cleared for the whole list before any release, so a cancel by key further up the stack
        // that had noted one of these slots passes it by.
        record.live = false;
        if (!record.running) {  // a running one is freed once its call returns
            ending.push_back(slot);
        }
        slot = next;
    }
    stale_call_entries_ += ending.size();
    for (const std::uint32_t slot : ending) {
        release_call(slot);
    }
}

void Scheduler::cancel(ComponentId owner, std::string_view key) {
    mark_work();
    // A text without a number is held by no call of any owner, so there is nothing to search.
    const std::uint32_t wanted = keys_.find(key);
    if (find_work(owner) == nullptr || wanted == CallKeys::kNoKey) {
        return;
    }
    // The calls with the key as they stand, then each cancelled if still there: a dying capture
    // may cancel a neighbour or schedule another under the same key, which stays.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> matching;
    const OwnerWork& work = owners_[owner.index];
    if (work.by_key) {
        if (const auto head = work.by_key->find(wanted); head != work.by_key->end()) {
            for (std::uint32_t slot = head->second; slot != kNoCall; slot = key_links_[slot].next) {
                matching.emplace_back(slot, calls_[slot].generation);
            }
        }
    } else {
        for (std::uint32_t slot = work.first_call; slot != kNoCall; slot = calls_[slot].next) {
            if (calls_[slot].key == wanted) {
                matching.emplace_back(slot, calls_[slot].generation);
            }
        }
    }
    for (const auto& [slot, generation] : matching) {
        if (calls_[slot].live && calls_[slot].generation == generation) {
            cancel_call(slot);
        }
    }
}

// A one-shot call still counts as scheduled while it runs, since it leaves the list only after it
// returns. One cancelled during its own call stops counting at once.
bool Scheduler::is_scheduled(ComponentId owner) const {
    const OwnerWork* work = find_work(owner);
    return work != nullptr && work->first_call != kNoCall;
}

bool Scheduler::is_scheduled(ComponentId owner, std::string_view key) const {
    const OwnerWork* work = find_work(owner);
    const std::uint32_t wanted = keys_.find(key);
    if (work == nullptr || wanted == CallKeys::kNoKey) {
        return false;
    }
    if (work->by_key) {
        return work->by_key->contains(wanted);
    }
    for (std::uint32_t slot = work->first_call; slot != kNoCall; slot = calls_[slot].next) {
        if (calls_[slot].key == wanted) {
            return true;
        }
    }
    return false;
}

void Scheduler::run_due_calls_now() {
    // The tolerance lets a call due a hair after the clock's time run in this frame instead of the
    // next.
    const double now = clock_.scaled_now + kClockTolerance;
    // Calls scheduled while this phase runs wait for the next frame, so a zero delay cannot loop.
    const std::uint64_t serial_limit = next_serial_;
    // This pass interleaves the every-frame calls with queued ones that come earlier; the loop
    // below runs what is still due after the last of them.
    if (!every_frame_.empty()) {
        run_every_frame_and_due(now, serial_limit);
    }
    TimeQueue::Entry entry;
    while (call_queue_.take_due(now, entry)) {
        // Many calls falling due together are a long walk through their records; start fetching
        // the ones a few steps on while this one runs.
        if (const TimeQueue::Entry* soon = call_queue_.ahead_in_run(kLookAhead); soon != nullptr) {
            __builtin_prefetch(&calls_[soon->slot]);
        }
        const Call& record = calls_[entry.slot];
        if (!record.live || record.generation != entry.generation) {
            stale_call_entries_ -= stale_call_entries_ > 0 ? 1 : 0;
            continue;
        }
        if (entry.serial >= serial_limit) {
            // Set aside until the loop is over, because an entry pushed back while due would come
            // up again at once.
            deferred_calls_.push_back(entry);
            continue;
        }
        fire(entry.slot, now);
    }
    for (const TimeQueue::Entry& waiting : deferred_calls_) {
        // A call that ran after this one was set aside may have cancelled it, so the entry is
        // checked again before it goes back.
        if (calls_[waiting.slot].live && calls_[waiting.slot].generation == waiting.generation) {
            call_queue_.push(waiting);
        }
    }
    deferred_calls_.clear();
    if (!joining_every_frame_.empty()) {
        join_every_frame();
    }
    if (stale_piled_up()) {
        // Removes in one pass the stale entries that the loops would otherwise skip one by one as
        // they fall due.
        call_queue_.drop_stale([this](const TimeQueue::Entry& entry) {
            const Call& record = calls_[entry.slot];
            return !record.live || record.generation != entry.generation;
        });
        stale_call_entries_ = 0;
    }
}

// The running mark makes a cancel from inside the call leave the callable and the key in place, so
// the key's text can still be reported on a fault. An exception ends this call only, and the phase
// goes on.
inline void Scheduler::run_call(Call& record, Component& owner) {
    record.running = true;
    try {
        record.call();
    } catch (...) {
        report_call_fault(owner, record.key);
    }
    record.running = false;
}

// Returns whether the entry keeps its place in the list. No count_repeat() is needed: the walk
// reaches each entry once, so no backlog can build up.
inline bool Scheduler::fire_every_frame(std::uint32_t slot) {
    Call& record = calls_[slot];
    Component* owner = world_.resolve(record.owner);
    if (owner == nullptr) {
        free_call(slot);
        return false;
    }
    run_call(record, *owner);
    if (!record.live) {
        free_call(slot);  // cancelled during its own call
        return false;
    }
    return true;
}

void Scheduler::run_every_frame_and_due(double now, std::uint64_t serial_limit) {
    // The list's calls are always due: each runs when the queue holds nothing earlier. Ended ones
    // are squeezed out on the way. Calls only add to other lists, so the list keeps its length
    // unless a call ends everything: it is then empty, and the walk stops there.
    std::size_t kept = 0;
    const std::size_t count = every_frame_.size();
    const std::uint64_t walk = every_frame_emptied_;
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, since a call that ends everything clears the list and would leave a reference
        // dangling.
        const TimeQueue::Entry next = every_frame_[i];
        for (const TimeQueue::Entry* queued = call_queue_.due_front(now);
             queued != nullptr && TimeQueue::earlier(*queued, next);
             queued = call_queue_.due_front(now)) {
            // Copied before pop() takes the entry away. The loop then asks for the front again,
            // because the fired call may have changed the queue.
            const TimeQueue::Entry entry = *queued;
            call_queue_.pop();
            const Call& record = calls_[entry.slot];
            if (!record.live || record.generation != entry.generation) {
                stale_call_entries_ -= stale_call_entries_ > 0 ? 1 : 0;
            } else if (entry.serial >= serial_limit) {
                deferred_calls_.push_back(entry);
            } else {
                fire(entry.slot, now);
                // The list was emptied during the call, so the walk may neither read on nor reach
                // the resize at the end, which would fill the list with blank entries.
                if (every_frame_emptied_ != walk) {
                    return;
                }
            }
        }
        // The second test keeps the look-ahead inside the list for its last entries.
        if (count >= kLookAheadFrom && i + kLookAhead < count) {
            __builtin_prefetch(&calls_[every_frame_[i + kLookAhead].slot]);
        }
        const Call& record = calls_[next.slot];
        if (!record.live || record.generation != next.generation) {
            // The count can be reset to 0 while this list still holds an entry cancelled after its
            // walk, so it is kept from wrapping below zero.
            stale_call_entries_ -= stale_call_entries_ > 0 ? 1 : 0;
        } else {
            const bool goes_on = fire_every_frame(next.slot);
            if (every_frame_emptied_ != walk) {
                return;
            }
            if (goes_on) {
                // `kept` does not run ahead of `i`, so this overwrites only entries already read.
                // From A, B, C with B cancelled, C moves into the second place and the list
                // shrinks to 2.
                every_frame_[kept++] = next;
            }
        }
    }
    every_frame_.resize(kept);
}

void Scheduler::join_every_frame() {
    // Both lists are in the queue's order, the joining ones as they fired.
    const auto middle = static_cast<std::ptrdiff_t>(every_frame_.size());
    every_frame_.insert(every_frame_.end(), joining_every_frame_.begin(),
                        joining_every_frame_.end());
    joining_every_frame_.clear();
    std::inplace_merge(every_frame_.begin(), every_frame_.begin() + middle, every_frame_.end(),
                       TimeQueue::earlier);
}

// Runs one due call and settles its slot. The slot is freed if the owner is gone, the call was
// one-shot or it was cancelled meanwhile; otherwise the next entry goes out under the old serial,
// so a repeat that is behind can run again in the same phase.
void Scheduler::fire(std::uint32_t slot, double now) {
    Call& record = calls_[slot];  // records never move, so this stays good through the call
    Component* owner = world_.resolve(record.owner);
    if (owner == nullptr) {
        free_call(slot);
        return;
    }
    // Moves the due time on before the call runs. False means the call has used up its runs for
    // this frame and its entry is already deferred.
    if (record.repeating && !count_repeat(slot, now)) {
        return;
    }
    run_call(record, *owner);
    if (!record.live || !record.repeating) {
        free_call(slot);  // done, or cancelled during its own call
        return;
    }
    // Fetched after the call, which may have scheduled a repeating call and so reallocated
    // repeats_.
    const Repeat& repeat = repeats_[slot];
    const TimeQueue::Entry next{repeat.due, repeat.serial, slot, record.generation};
    if (repeat.interval <= 0.0) {
        joining_every_frame_.push_back(next);  // an interval of 0 repeats once a frame
    } else {
        call_queue_.push(next);
    }
}

void Scheduler::report_call_fault(Component& owner, std::uint32_t key) {
    faults_.report_fault(owner, "delayed call " + in_quotes(keys_.text(key)),
                         std::current_exception());
}

// Limits how often one repeating call may catch up within a frame, and works out its next due
// time.
bool Scheduler::count_repeat(std::uint32_t slot, double now) {
    Repeat& repeat = repeats_[slot];
    const std::uint64_t frame = clock_.frame;
    if (repeat.last_frame != frame) {
        repeat.last_frame = frame;
        repeat.in_frame = 0;
    }
    if (repeat.in_frame >= kMostRepeatsPerFrame) {
        // The due time restarts one interval from the present: at a clock time of 20 with an
        // interval of 0.5 it becomes 20.5. The tolerance is subtracted because `now` includes it.
        repeat.due = now - kClockTolerance + repeat.interval;  // the backlog is dropped
        deferred_calls_.push_back({repeat.due, repeat.serial, slot, calls_[slot].generation});
        return false;
    }
    ++repeat.in_frame;
    // Counts from the previous due time and not from the clock, so late frames cause no drift.
    // With an interval of 0.1, a call due at 1.0 and a clock at 1.35, it runs for 1.0, 1.1, 1.2
    // and 1.3, and is next due at 1.4.
    repeat.due += repeat.interval;
    return true;
}

// ---- Sequences

void Scheduler::start(Component& owner, Sequence sequence,
                      std::unique_ptr<detail::SequenceMaker> maker) {
    mark_work();
    // From here on the coroutine frame belongs to this function, which must either destroy it or
    // put it in a record.
    Sequence::Handle handle = sequence.release();
    if (!handle) {
        return;
    }
    if (refusing_ || owner.destroyed() || owner.dying_ || !owner.object().active_in_hierarchy()) {
        // The message first: the frame's locals may be what reaches the object's name.
        logger_.error(std::string(owner.type_name()) + " on " + in_quotes(owner.object().path()) +
                      (owner.dying_ || owner.destroyed()
                           ? " cannot start a sequence while it is being destroyed"
                           : " cannot start a sequence while its object is inactive"));
        handle.destroy();
        maker.reset();
        return;
    }
    // Set before resume() below runs the first part of the body.
    handle.promise().clock = &clock_;
    owner.had_work_ = true;
    const std::uint32_t slot = take_slot(sequences_, free_sequences_);
    Running& record = *sequences_[slot];
    record.owner = owner.id();
    record.serial = next_serial_++;
    record.handle = handle;
    record.maker = std::move(maker);
    record.live = true;
    record.ended = false;
    record.running = false;
    OwnerWork& work = work_of(record.owner);
    record.owner_position = static_cast<std::uint32_t>(work.sequences.size());
    work.sequences.push_back(slot);
    // The body runs up to its first wait inside start(). It may start or stop sequences itself, so
    // the record and the owner's list are complete by now.
    resume(slot);
}

void Scheduler::stop_sequences(ComponentId owner) {
    mark_work();
    if (const OwnerWork* work = find_work(owner); work != nullptr) {
        // The list stays unchanged during the loop, since end_sequence() only marks; slots leave
        // it in drop_ended_sequences_now().
        for (const std::uint32_t slot : work->sequences) {
            end_sequence(slot);
        }
    }
}

// Marks the sequence and leaves its destruction to a later pass, since it may be the one running
// and a coroutine can be destroyed only while suspended. The ended flag keeps a second stop from
// listing the slot twice.
void Scheduler::end_sequence(std::uint32_t slot) {
    Running& record = *sequences_[slot];
    if (record.live && !record.ended) {
        record.ended = true;
        ended_.push_back(slot);
    }
}

void Scheduler::resume(std::uint32_t slot) {
    Running& record = *sequences_[slot];
    Component* owner = world_.resolve(record.owner);
    if (owner == nullptr) {
        end_sequence(slot);
        return;
    }
    record.running = true;
    // The body may start further sequences and grow the table. The record is allocated on its own,
    // so the reference holds.
    record.handle.resume();
    record.running = false;
    auto& promise = record.handle.promise();
    if (promise.wait.refused_seconds) [[unlikely]] {
        logger_.error(std::string(owner->type_name()) + " on " + in_quotes(owner->object().path()) +
                      ": a sequence wait of " + std::to_string(*promise.wait.refused_seconds) +
                      " seconds refused: a wait must be a finite number of seconds; the "
                      "sequence ends");
        end_sequence(slot);
    } else if (promise.error) {
        // The owner is destroyed at most: its memory lasts until the end of the frame.
        faults_.report_fault(*owner, "sequence", std::exchange(promise.error, {}));
        end_sequence(slot);
    } else if (record.handle.done()) {
        end_sequence(slot);
    } else if (!record.ended) {
        file(slot);
    }
}

// Time waits go into ordered queues and are looked at again only once due. The other kinds have no
// known end, so they are polled on each run.
void Scheduler::file(std::uint32_t slot) {
    const Running& record = *sequences_[slot];
    const WaitCondition& wait = record.handle.promise().wait;
    switch (wait.kind) {
        case WaitCondition::Kind::scaled_time:
            scaled_waits_.push({wait.until, record.serial, slot, record.generation});
            return;
        case WaitCondition::Kind::real_time:
            real_waits_.push({wait.until, record.serial, slot, record.generation});
            return;
        case WaitCondition::Kind::next_frame:
        case WaitCondition::Kind::condition:
        case WaitCondition::Kind::load:
            polled_.push_back({slot, record.generation});
            return;
    }
}

bool Scheduler::wait_is_over(const WaitCondition& wait) const {
    const Clock& clock = clock_;
    // A wait does not end in the frame that began it: one suspended in frame 7 goes on in frame 8
    // at the earliest. A sequence that waits 0 seconds in a loop thus takes one step a frame.
    if (clock.frame <= wait.suspended_in_frame) {
        return false;
    }
    switch (wait.kind) {
        case WaitCondition::Kind::next_frame:
            return true;
        case WaitCondition::Kind::scaled_time:
            return clock.scaled_now + kClockTolerance >= wait.until;
        case WaitCondition::Kind::real_time:
            return clock.real_now + kClockTolerance >= wait.until;
        case WaitCondition::Kind::condition:
            // A wait without a condition function counts as met.
            return !wait.condition || wait.condition();
        case WaitCondition::Kind::load:
            return wait.load.ended();
    }
    return true;
}

void Scheduler::run_sequences_now() {
    const Clock& clock = clock_;
    due_.clear();
    const auto take_due = [this](TimeQueue& queue, double now) {
        // An entry taken here is not bound to resume: wait_is_over() also checks the frame, and a
        // wait begun in this one is filed again.
        while (!queue.empty() && queue.front().due <= now + kClockTolerance) {
            due_.push_back({queue.front().slot, queue.front().generation});
            queue.pop();
        }
    };
    take_due(scaled_waits_, clock.scaled_now);
    take_due(real_waits_, clock.real_now);
    due_.insert(due_.end(), polled_.begin(), polled_.end());
    // Emptied before any sequence resumes, because file() adds the entries for the next run to
    // this same list.
    polled_.clear();
    if (due_.empty()) {
        return;
    }
    // Sequences resume in the order they were started, whatever they wait for.
    const auto serial_of = [this](const Polled& entry) {
        const Running& record = *sequences_[entry.slot];
        // An entry from an earlier use of the slot sorts as 0, so it does not borrow the present
        // sequence's place; the loop below then skips it.
        return record.generation == entry.generation ? record.serial : 0;
    };
    std::sort(due_.begin(), due_.end(),
              [&](const Polled& a, const Polled& b) { return serial_of(a) < serial_of(b); });
    for (std::size_t i = 0; i < due_.size(); ++i) {
        const Polled entry = due_[i];
        Running& record = *sequences_[entry.slot];
        // A sequence resumed earlier in this pass may have ended this one.
        if (!record.live || record.generation != entry.generation || record.ended) {
            continue;
        }
        Component* owner = world_.resolve(record.owner);
        if (owner == nullptr) {
            end_sequence(entry.slot);
            continue;
        }
        bool over = false;
        try {
            // The condition is the caller's code and may throw. That ends this sequence alone, and
            // the rest of the pass still runs.
            over = wait_is_over(record.handle.promise().wait);
        } catch (...) {
            faults_.report_fault(*owner, "sequence wait", std::current_exception());
            end_sequence(entry.slot);
            continue;
        }
        if (record.ended) {
            continue;  // the wait's own condition ended it (by destroying its owner, say)
        }
        if (over) {
            resume(entry.slot);
        } else {
            file(entry.slot);
        }
    }
    due_.clear();
}

void Scheduler::drop_ended_sequences_now() {
    // Taken out whole, so a running sequence can be put back into ended_ without this loop meeting
    // it again.
    const std::vector<std::uint32_t> ending = std::exchange(ended_, {});
    std::vector<Sequence::Handle> frames;
    std::vector<std::unique_ptr<detail::SequenceMaker>> makers;
    for (const std::uint32_t slot : ending) {
        Running& record = *sequences_[slot];
        if (!record.live) {
            continue;
        }
        if (record.running) {
            ended_.push_back(slot);  // it ends once it next suspends
            continue;
        }
        // The owner's slot may have passed to another component by now, whose list must not be
        // touched.
        if (record.owner.index < owners_.size() &&
            owners_[record.owner.index].owner == record.owner) {
            leave_list(owners_[record.owner.index].sequences, record, sequences_);
        }
        frames.push_back(std::exchange(record.handle, {}));
        // The makers are destroyed when the function returns, after the frames. start() keeps the
        // same order for a sequence it refuses.
        makers.push_back(std::move(record.maker));
        record.live = false;
        // Entries still in the wait queues or the polled list stop matching, so they are ignored
        // when their turn comes.
        record.generation = next_generation(record.generation);
        free_sequences_.push_back(slot);
    }
    // The scheduler is whole again before any frame goes: a local's destructor may call back in.
    for (Sequence::Handle frame : frames) {
        frame.destroy();
    }
}

void Scheduler::drop_refused_calls_now() {
    // Swapped for an empty list first, so calls refused while these captures die gather in the new
    // list and wait for the next drop.
    std::exchange(refused_calls_, {}).clear();
}

// Cancels every live call and ends every live sequence, then reports whether there was anything to
// end. The destructor repeats it on that answer, since dying captures and frames can leave new
// refused calls behind.
bool Scheduler::end_everything() {
    mark_work();
    bool ended_any = !refused_calls_.empty();
    drop_refused_calls();
    // The size is read on each pass, because a dying capture may schedule a call that takes a new
    // slot.
    for (std::uint32_t slot = 0; slot < calls_.size(); ++slot) {
        if (calls_[slot].live) {
            ended_any = true;
            cancel_call(slot);  // a running one is freed once its call returns
        }
    }
    // The cancelled calls left their entries behind; these go all at once, and the stale count
    // returns to 0 with them.
    call_queue_.clear();
    every_frame_.clear();
    // Tells a walk further up the stack, whose own call may have led here, that its list is gone.
    ++every_frame_emptied_;
    joining_every_frame_.clear();
    stale_call_entries_ = 0;
    for (std::uint32_t slot = 0; slot < sequences_.size(); ++slot) {
        if (sequences_[slot]->live) {
            ended_any = true;
            end_sequence(slot);
        }
    }
    scaled_waits_.clear();
    real_waits_.clear();
    polled_.clear();
    // Destroys the frames of the sequences just marked. One that is running stays listed until a
    // later pass finds it suspended.
    drop_ended_sequences();
    return ended_any;
}

}  // namespace sortie::engine
