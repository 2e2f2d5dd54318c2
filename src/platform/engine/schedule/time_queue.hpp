#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace sortie::engine {

namespace detail {

// The browser's library has no std::bit_cast.
template <class To, class From>
[[nodiscard]] To same_bits(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

/// Doubles in their order as integers (both zeros meet at 0), so the next one up is one more.
[[nodiscard]] inline std::int64_t order_of(double value) {
    const auto bits = same_bits<std::int64_t>(value);
    return bits >= 0 ? bits : -(bits & std::numeric_limits<std::int64_t>::max());
}
[[nodiscard]] inline double at_order(std::int64_t order) {
    return same_bits<double>(order >= 0 ? order
                                        : -order | std::numeric_limits<std::int64_t>::min());
}

}  // namespace detail

/// The earliest clock reading at which work due at `due` counts as due, for a clock read with a
/// tolerance: `now < due_from(due, tolerance)` exactly when `now + tolerance < due` in doubles.
/// A frame that only waits then compares the clock with it and adds nothing.
[[nodiscard]] inline double due_from(double due, double tolerance) {
    if (!std::isfinite(due)) {
        return due;
    }
    // Rounding a sum is monotonic in each term, so the readings that count as due are one run up
    // to infinity. The difference lands near where it starts; gallop out from it to a bracket,
    // then halve the bracket. Near zero many readings round to the same sum, so the bracket may
    // have to be wide.
    const auto counts = [&](std::int64_t order) {
        return detail::at_order(order) + tolerance >= due;
    };
    const std::int64_t lowest = detail::order_of(-std::numeric_limits<double>::infinity());
    const std::int64_t highest = detail::order_of(std::numeric_limits<double>::infinity());
    const std::int64_t start = std::clamp(detail::order_of(due - tolerance), lowest, highest);
    // Distances between orders can pass the signed range; unsigned ones cannot.
    const auto distance = [](std::int64_t from, std::int64_t to) {
        return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    };
    const auto moved = [](std::int64_t from, std::uint64_t by, bool up) {
        const auto bits = static_cast<std::uint64_t>(from);
        return static_cast<std::int64_t>(up ? bits + by : bits - by);
    };
    const bool start_counts = counts(start);
    // Past a bound the run has to end: -infinity never counts, +infinity always does.
    const std::int64_t bound = start_counts ? lowest : highest;
    const std::uint64_t room = start_counts ? distance(lowest, start) : distance(start, highest);
    std::int64_t short_of = start;  // a reading that does not count, once found
    std::int64_t counted = start;   // a reading that does
    for (std::uint64_t step = 1;; step = step > room / 2 ? room : step * 2) {
        const std::int64_t tried = step >= room ? bound : moved(start, step, !start_counts);
        if (counts(tried) != start_counts) {
            (start_counts ? short_of : counted) = tried;
            break;
        }
        (start_counts ? counted : short_of) = tried;
    }
    while (distance(short_of, counted) > 1) {
        const std::int64_t middle = moved(short_of, distance(short_of, counted) / 2, true);
        (counts(middle) ? counted : short_of) = middle;
    }
    return detail::at_order(counted);
}

/// Work waiting for a moment on one clock, earliest first (ties in the order it was started).
/// Most work is scheduled in time order (the same delay, asked for later), so it joins a sorted
/// run at the back in O(1); anything earlier goes to a heap. Taking the earliest compares the two
/// fronts. An entry names a slot and its generation: a cancelled one is simply found stale when it
/// comes up.
class TimeQueue {
  public:
    struct Entry {
        double due = 0.0;
        std::uint64_t serial = 0;
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
    };

    [[nodiscard]] bool empty() const { return run_head_ == run_.size() && heap_.empty(); }
    [[nodiscard]] std::size_t size() const { return run_.size() - run_head_ + heap_.size(); }

    void push(const Entry& entry) {
        soonest_ = std::min(soonest_, entry.due);
        if (run_head_ == run_.size()) {
            run_.clear();
            run_head_ = 0;
        }
        if (run_.empty() || !earlier(entry, run_.back())) [[likely]] {
            if (run_.size() == run_.capacity() && run_head_ * 2 >= run_.size()) {
                // Full: drop what has been taken rather than grow past twice what waits.
                run_.erase(run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(run_head_));
                run_head_ = 0;
            }
            run_.push_back(entry);
            return;
        }
        push_out_of_order(entry);
    }

    /// When the earliest entry is due; infinity when nothing waits. A frame with nothing due
    /// looks no further than this.
    [[nodiscard]] double soonest_due() const { return soonest_; }

    /// The earliest entry when it is due by `now`, left in place; else null.
    [[nodiscard]] const Entry* due_front(double now) const {
        if (empty()) {
            return nullptr;
        }
        const Entry& earliest = front();
        return earliest.due > now ? nullptr : &earliest;
    }

    /// Precondition: not empty.
    [[nodiscard]] const Entry& front() const {
        if (heap_.empty()) {
            return run_[run_head_];
        }
        if (run_head_ == run_.size() || earlier(heap_.front(), run_[run_head_])) {
            return heap_.front();
        }
        return run_[run_head_];
    }

    /// Precondition: not empty.
    void pop() {
        if (!heap_.empty() &&
            (run_head_ == run_.size() || earlier(heap_.front(), run_[run_head_]))) {
            std::pop_heap(heap_.begin(), heap_.end(), later);
            heap_.pop_back();
            find_soonest();
            return;
        }
        leave_run_front();
    }

    /// Takes the earliest entry into `taken` when it is due by `now`. With nothing out of order
    /// waiting, that is one look at the run's front.
    [[nodiscard]] bool take_due(double now, Entry& taken) {
        if (heap_.empty()) {
            if (run_head_ == run_.size() || run_[run_head_].due > now) {
                return false;
            }
            taken = run_[run_head_];
            leave_run_front();
            return true;
        }
        if (front().due > now) {
            return false;
        }
        taken = front();
        pop();
        return true;
    }

    /// The entry `distance` places behind the front of the in-order run, when there is one: a
    /// caller draining the queue can warm what it is about to touch.
    [[nodiscard]] const Entry* ahead_in_run(std::size_t distance) const {
        const std::size_t at = run_head_ + distance;
        return at < run_.size() ? &run_[at] : nullptr;
    }

    /// Drops every entry `stale` says has gone; called when cancellations pile up, so the queue
    /// stays as large as what is really waiting.
    template <class IsStale>
    void drop_stale(IsStale stale) {
        run_.erase(run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(run_head_));
        run_head_ = 0;
        std::erase_if(run_, stale);
        std::erase_if(heap_, stale);
        std::make_heap(heap_.begin(), heap_.end(), later);
        find_soonest();
    }

    void clear() {
        run_.clear();
        run_head_ = 0;
        heap_.clear();
        soonest_ = kNever;
    }

  private:
    void push_out_of_order(const Entry& entry) {
        heap_.push_back(entry);
        std::push_heap(heap_.begin(), heap_.end(), later);
    }

    void leave_run_front() {
        if (++run_head_ == run_.size()) {
            run_.clear();
            run_head_ = 0;
        }
        find_soonest();
    }

    void find_soonest() {
        soonest_ = run_head_ < run_.size() ? run_[run_head_].due : kNever;
        if (!heap_.empty() && heap_.front().due < soonest_) {
            soonest_ = heap_.front().due;
        }
    }

  public:
    /// The queue's order: by due time, ties in the order the work was started.
    static bool earlier(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    }

  private:
    static bool later(const Entry& a, const Entry& b) { return earlier(b, a); }

    std::vector<Entry> run_;
    std::size_t run_head_ = 0;
    std::vector<Entry> heap_;
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    /// The earliest due time waiting, kept up to date so a quiet frame reads one number.
    double soonest_ = kNever;
};

}  // namespace sortie::engine
