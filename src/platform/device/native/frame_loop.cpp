/*
 * Runs the desktop loop on the caller's thread; the last frame is not paced.
 */
#include "platform/device/frame_loop.hpp"

namespace sortie::device {

void run_frame_loop(std::function<bool()> frame, std::function<void()> pace,
                    std::function<void()> finished) {
    while (frame()) {
        pace();
    }
    finished();
}

}  // namespace sortie::device
