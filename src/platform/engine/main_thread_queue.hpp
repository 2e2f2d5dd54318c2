#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sortie::engine {

/// Work handed to the main thread from other threads (the ad SDK's events); drained at the start of
/// each frame.
class MainThreadQueue {
  public:
    /// False once the queue's engine is torn down: the work is dropped then, and the poster can
    /// tell, instead of it waiting unseen for a frame that never comes.
    bool post(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        if (closed_) {
            lock.unlock();
            return false;
        }
        pending_.push_back(std::move(work));
        has_work_.store(true, std::memory_order_release);
        return true;
    }

    /// Refuses further work and drops what waits; returns how much was dropped. The work goes
    /// outside the lock, since its captures' destructors may post.
    std::size_t close() {
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            has_work_.store(false, std::memory_order_relaxed);
            dropped = std::exchange(pending_, {});
        }
        return dropped.size();
    }

    std::vector<std::function<void()>> take_all() {
        std::lock_guard lock(mutex_);
        has_work_.store(false, std::memory_order_relaxed);
        return std::exchange(pending_, {});
    }

    /// Without the lock, so a frame with nothing posted pays nothing for the queue. Work posted
    /// while this is read is taken by the next frame.
    [[nodiscard]] bool has_work() const { return has_work_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    bool closed_ = false;
    std::atomic<bool> has_work_{false};
};

}  // namespace sortie::engine
