/*
 * Adds the six component types of this subsystem to the engine's registry in one call; the
 * includes supply the class definitions that the add calls are instantiated with.
 */
#include "services/components.hpp"

#include "platform/engine/component_registry.hpp"
#include "services/ad_manager.hpp"
#include "services/custom_banner_script.hpp"
#include "services/information_provider.hpp"
#include "services/my_notification.hpp"
#include "services/offer_wall.hpp"

namespace sortie::services {

void register_services_components(engine::ComponentRegistry& registry) {
    registry.add<AdManager>();
    registry.add<CustomBannerScript>();
    registry.add<DemoCalling>();
    registry.add<InformationProvider>();
    registry.add<MyNotification>();
    registry.add<OfferWall>();
}

}  // namespace sortie::services
