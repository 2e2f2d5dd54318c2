#pragma once

#include <ostream>

#include "platform/device/notifications.hpp"
#include "platform/storage/json.hpp"

namespace sortie::app {

/// The reminders still to come, earliest first, as `sortie state --json` lists them:
/// [{"title", "message", "delay_seconds", "due"}, ...].
[[nodiscard]] storage::Json notifications_json(const device::NotificationListing& listing);

/// The same list as text lines for `sortie state`; titles and messages are shown with control
/// characters escaped, so a hand-made schedule cannot drive the terminal.
void print_notifications(const device::NotificationListing& listing, std::ostream& out);

}  // namespace sortie::app
