#pragma once

#include <functional>

namespace sortie::core {

/// What a lost level sets off outside the session: the services show the full-screen ad and buzz
/// the device. The core sits below them, so they hand their part in; a part left empty does
/// nothing.
struct LossFeedback {
    /// Runs before the level controller hears of the loss.
    std::function<void()> before_verdict;
    /// Runs after it.
    std::function<void()> after_verdict;
};

/// Replaces the feedback every later loss sets off. It outlives engine resets: it is wiring, not
/// session state.
void set_loss_feedback(LossFeedback feedback);

}  // namespace sortie::core
