#pragma once

#include <chrono>
#include <functional>

namespace sortie::client {

/// Keeps a window's loop to one frame per display refresh: after a quick frame it sleeps the rest
/// of the period, so an idle menu costs a sliver of a core, not all of it. A late frame starts
/// the next period afresh instead of racing to catch up.
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Sleep = std::function<void(Clock::duration)>;

    /// `now` and `sleep` default to the steady clock and a real sleep.
    explicit FramePacer(int frames_per_second, Now now = {}, Sleep sleep = {});

    /// Call once a frame, after presenting it.
    void wait_for_next_frame();
    [[nodiscard]] Clock::duration period() const { return period_; }

  private:
    Clock::duration period_;
    Now now_;
    Sleep sleep_;
    /// When the frame now being made began, as paced.
    Clock::time_point frame_start_;
    bool started_ = false;
};

}  // namespace sortie::client
