#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sortie::engine {

/// Where other threads (the ad SDK's events) hand work to the main thread: all game code may do
/// with the queue, which only its engine drains or closes.
class MainThreadInbox {
  public:
    MainThreadInbox(const MainThreadInbox&) = delete;
    MainThreadInbox& operator=(const MainThreadInbox&) = delete;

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

    /// Without the lock, so a frame with nothing posted pays nothing for the queue. Work posted
    /// while this is read is taken by the next frame.
    [[nodiscard]] bool has_work() const { return has_work_.load(std::memory_order_acquire); }

  protected:
    MainThreadInbox() = default;
    ~MainThreadInbox() = default;

    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    bool closed_ = false;
    std::atomic<bool> has_work_{false};
};

/// The inbox as its engine holds it: drained at the start of each frame, closed at teardown.
class MainThreadQueue final : public MainThreadInbox {
  public:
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
};

}  // namespace sortie::engine
