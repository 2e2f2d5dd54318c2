/*
 * Builds the reminder notifications and passes them to the device's notification service. On start
 * the save record is reloaded; if its Notified flag is clear, the full set is scheduled, the flag
 * raised and the record saved. The two static methods schedule their part without looking at that
 * flag.
 */
#include "services/my_notification.hpp"

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/device/notifications.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {
namespace {

constexpr std::array<float, 4> kIconColor{0.0f, 0.6f, 1.0f, 1.0f};
// One, three, five, seven and nine days in seconds; 259200 is 3 x 86400.
constexpr std::array<std::chrono::seconds, 5> kInvitationDelays{
    std::chrono::seconds(86400), std::chrono::seconds(259200), std::chrono::seconds(432000),
    std::chrono::seconds(604800), std::chrono::seconds(777600)};

device::NotificationService service() {
    return device::NotificationService(engine::Application::data_path());
}

device::Notification reminder(std::chrono::seconds delay, const char* title, const char* message) {
    return {delay, title, message, kIconColor, device::SmallIcon::bell};
}

device::Notification thank_you() {
    return reminder(std::chrono::seconds(21600), "Thanks for Downloading",
                    "Keep supporting us. Click Here to Play");
}

std::vector<device::Notification> invitations() {
    std::vector<device::Notification> all;
    for (const std::chrono::seconds delay : kInvitationDelays) {
        all.push_back(reminder(delay, "Zombie are in the Town", ",Go Kill them"));
    }
    return all;
}

}  // namespace

void MyNotification::ScheduleNormal() {
    service().schedule(thank_you());
}

void MyNotification::ScheduleAdvance() {
    for (const device::Notification& invitation : invitations()) {
        service().schedule(invitation);
    }
}

void MyNotification::on_start() {
    // Read afresh on every launch, so the record matches the file whatever happened before.
    core::SaveData::Instance = std::make_unique<core::SaveData>();
    // Loading has to come before the test of Notified, or the flag would be that of a blank
    // record.
    core::SaveLoad::LoadProgress();
    if (core::SaveData::Instance->Notified) {
        return;
    }
    // What was pending goes, and the thank-you note and the invitations take its place in one
    // write.
    std::vector<device::Notification> reminders = invitations();
    // Putting the thank-you first keeps the list in order of delay, from 21600 to 777600 seconds.
    reminders.insert(reminders.begin(), thank_you());
    service().replace_all(reminders);
    // Set only once the reminders are handed over: if that step throws, the flag stays clear and
    // the next start tries again.
    core::SaveData::Instance->Notified = true;
    core::SaveLoad::SaveProgress();
}

}  // namespace sortie::services
