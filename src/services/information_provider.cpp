/*
 * Sets up three outward links when a provider component is created and opens them later through
 * static calls. The component's configured fields feed class-wide optionals, so a caller needs no
 * provider at hand. An engine reset empties them, and opening does nothing until another provider
 * is created.
 */
#include "services/information_provider.hpp"

#include "platform/device/link_opener.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {

std::optional<std::string> InformationProvider::rateUsLink;
std::optional<std::string> InformationProvider::moreFunLink;
std::optional<std::string> InformationProvider::privacyPolicyLink;

namespace {

// The variable exists for its initialiser, which registers the reset during static initialisation.
// Without it, links set by one engine run would still be open to the next.
const bool registered = engine::Engine::register_class_wide_reset([] {
    InformationProvider::rateUsLink.reset();
    InformationProvider::moreFunLink.reset();
    InformationProvider::privacyPolicyLink.reset();
});

void open(const std::optional<std::string>& link) {
    if (link) {
        device::LinkOpener::current().open(*link);
    }
}

}  // namespace

void InformationProvider::describe(engine::Fields& fields) {
    fields("iOSAppID", iOSAppID);
    fields("androidMoreFunLink", androidMoreFunLink);
    fields("iOSMoreFunLink", iOSMoreFunLink);
    fields("androidPrivacyPolicyLink", androidPrivacyPolicyLink);
    fields("iOSPrivacyPolicyLink", iOSPrivacyPolicyLink);
}

void InformationProvider::on_create() {
    // The application identifier goes straight after the prefix's id=, so the rating link needs no
    // configured field.
    rateUsLink = std::string(kStoreLinkPrefix) + engine::Application::identifier();
    moreFunLink = androidMoreFunLink;
    privacyPolicyLink = androidPrivacyPolicyLink;
}

void InformationProvider::OpenRateUs() {
    open(rateUsLink);
}

void InformationProvider::OpenMoreFun() {
    open(moreFunLink);
}

void InformationProvider::OpenPrivacyPolicy() {
    open(privacyPolicyLink);
}

}  // namespace sortie::services
