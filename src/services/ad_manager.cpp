#include "services/ad_manager.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::services {
namespace {

int interstitials_requested = 0;

const bool registered =
    engine::Engine::register_class_wide_reset([] { interstitials_requested = 0; });

}  // namespace

void AdManager::ShowInterstitial() {
    ++interstitials_requested;
}

int AdManager::interstitial_requests() {
    return interstitials_requested;
}

}  // namespace sortie::services
