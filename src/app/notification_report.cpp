/*
 * Turns one notification listing into a JSON array or into text lines, keeping the listing's own
 * order. The JSON carries only the pending entries, while the text also tells of a schedule that
 * could not be read.
 */
#include "app/notification_report.hpp"

#include "platform/storage/printable.hpp"

namespace sortie::app {

storage::Json notifications_json(const device::NotificationListing& listing) {
    storage::Json list = storage::Json::array();
    for (const device::ScheduledNotification& pending : listing.pending) {
        storage::Json entry = storage::Json::object();
        entry["title"] = pending.title;
        entry["message"] = pending.message;
        // The delay is the span between the two stored times, not the time left from now:
        // scheduled at 1000 and due at 4600 gives 3600.
        entry["delay_seconds"] = pending.due_at - pending.scheduled_at;
        entry["due"] = device::utc_text(pending.due_at);
        list.push_back(std::move(entry));
    }
    return list;
}

void print_notifications(const device::NotificationListing& listing, std::ostream& out) {
    out << "Notifications";
    if (!listing.problem.empty()) {
        out << " (the schedule cannot be read: " << storage::printable(listing.problem)
            << (listing.kept_aside_next ? "; the next change keeps it aside and starts afresh" : "")
            << ")";
    } else if (listing.pending.empty()) {
        out << ": none pending";
    }
    // The heading line is ended here in both cases, including after a reading problem.
    out << (listing.pending.empty() ? "\n" : ":\n");
    for (const device::ScheduledNotification& pending : listing.pending) {
        out << "  " << device::utc_text(pending.due_at) << "  \""
            << storage::printable(pending.title) << "\" \"" << storage::printable(pending.message)
            << "\" (" << pending.due_at - pending.scheduled_at << " s after it was scheduled)\n";
    }
}

}  // namespace sortie::app
