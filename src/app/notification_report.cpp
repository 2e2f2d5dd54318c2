#include "app/notification_report.hpp"

#include "platform/device/notifications.hpp"

namespace sortie::app {

storage::Json notifications_json(const std::filesystem::path& data_dir) {
    storage::Json list = storage::Json::array();
    for (const device::ScheduledNotification& pending :
         device::list_notifications(data_dir).pending) {
        storage::Json entry = storage::Json::object();
        entry["title"] = pending.title;
        entry["message"] = pending.message;
        entry["delay_seconds"] = pending.due_at - pending.scheduled_at;
        entry["due"] = device::utc_text(pending.due_at);
        list.push_back(std::move(entry));
    }
    return list;
}

void print_notifications(const std::filesystem::path& data_dir, std::ostream& out) {
    const device::NotificationListing listing = device::list_notifications(data_dir);
    out << "Notifications";
    if (!listing.problem.empty()) {
        out << " (the schedule cannot be read: " << listing.problem << ")";
    } else if (listing.pending.empty()) {
        out << ": none pending";
    }
    out << (listing.pending.empty() ? "\n" : ":\n");
    for (const device::ScheduledNotification& pending : listing.pending) {
        out << "  " << device::utc_text(pending.due_at) << "  \"" << pending.title << "\" \""
            << pending.message << "\" (" << pending.due_at - pending.scheduled_at
            << " s after it was scheduled)\n";
    }
}

}  // namespace sortie::app
