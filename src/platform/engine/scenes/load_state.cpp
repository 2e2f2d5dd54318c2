#include "platform/engine/scenes/load_state.hpp"

#include <algorithm>

namespace sortie::engine {

float LoadState::progress() const {
    if (done_) {
        return 1.0f;
    }
    const int total = std::max(frames_total_, 1);
    // Like any loader, it holds short of full until the switch has happened.
    return 0.9f * static_cast<float>(total - std::max(frames_left_, 0)) / static_cast<float>(total);
}

}  // namespace sortie::engine
