/*
 * Plugs the ad and vibration services into the core's loss hooks as two callbacks that capture
 * nothing.
 */
#include "services/loss_feedback.hpp"

#include "core/loss_feedback.hpp"
#include "services/ad_manager.hpp"
#include "services/vibration.hpp"

namespace sortie::services {

void install_loss_feedback() {
    core::set_loss_feedback({.before_verdict = [] { AdManager::ShowInterstitial(); },
                             .after_verdict = [] { Vibration::Vibrate(100); }});
}

}  // namespace sortie::services
