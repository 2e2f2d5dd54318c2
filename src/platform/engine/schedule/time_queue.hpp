#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace sortie::engine {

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
