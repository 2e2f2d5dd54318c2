#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sortie::engine {

/// Work handed to the main thread from other threads (the ad SDK's events); drained at the start of
/// each frame.
class MainThreadQueue {
  public:
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
        has_work_.store(true, std::memory_order_release);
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
    std::atomic<bool> has_work_{false};
};

}  // namespace sortie::engine
