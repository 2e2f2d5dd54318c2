#pragma once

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
    }

    std::vector<std::function<void()>> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(pending_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace sortie::engine
