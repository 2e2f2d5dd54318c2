#pragma once

#include <functional>

namespace sortie::device {

/// Calls `frame` once per displayed frame until it returns false, then `finished` once.
/// On the desktop `pace` runs after each frame that goes on, to wait for the display, and this
/// returns after `finished`. In the browser the page's animation frames drive `frame` and pace it
/// themselves (`pace` is never called), and this call hands the thread back to the page instead of
/// returning: what the caller holds on its stack stays alive for the frames to come.
void run_frame_loop(std::function<bool()> frame, std::function<void()> pace,
                    std::function<void()> finished);

}  // namespace sortie::device
