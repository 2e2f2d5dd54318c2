/*
 * Holds a loop to a fixed period by sleeping until one period after the last frame's start.
 */
#include "client/frame_pacer.hpp"

#include <algorithm>
#include <thread>

namespace sortie::client {

// Rates below 1 count as 1, which avoids dividing by zero.
FramePacer::FramePacer(int frames_per_second, Now now, Sleep sleep)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::max(frames_per_second, 1)))),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })),
      sleep_(sleep ? std::move(sleep)
                   : Sleep([](Clock::duration wait) { std::this_thread::sleep_for(wait); })) {}

void FramePacer::wait_for_next_frame() {
    const Clock::time_point now = now_();
    const Clock::time_point due = frame_start_ + period_;
    if (!started_ || now >= due) {
        started_ = true;
        frame_start_ = now;
        return;
    }
    sleep_(due - now);
    // Uses the due time, not the time of waking, so oversleeping does not add up over frames.
    frame_start_ = due;
}

}  // namespace sortie::client
