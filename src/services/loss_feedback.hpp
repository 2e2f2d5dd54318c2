#pragma once

namespace sortie::services {

/// Hands the core what a lost level sets off: a full-screen ad before the verdict, a 100 ms buzz
/// after it.
void install_loss_feedback();

}  // namespace sortie::services
