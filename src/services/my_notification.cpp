#include "services/my_notification.hpp"

#include <array>
#include <chrono>
#include <memory>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/device/notifications.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {
namespace {

constexpr std::array<float, 4> kIconColor{0.0f, 0.6f, 1.0f, 1.0f};
constexpr std::array<std::chrono::seconds, 5> kInvitationDelays{
    std::chrono::seconds(86400), std::chrono::seconds(259200), std::chrono::seconds(432000),
    std::chrono::seconds(604800), std::chrono::seconds(777600)};

device::NotificationService service() {
    return device::NotificationService(engine::Application::data_path());
}

void schedule_notification(std::chrono::seconds delay, const char* title, const char* message) {
    service().schedule({delay, title, message, kIconColor, device::SmallIcon::bell});
}

}  // namespace

void MyNotification::ScheduleNormal() {
    schedule_notification(std::chrono::seconds(21600), "Thanks for Downloading",
                          "Keep supporting us. Click Here to Play");
}

void MyNotification::ScheduleAdvance() {
    for (const std::chrono::seconds delay : kInvitationDelays) {
        schedule_notification(delay, "Zombie are in the Town", ",Go Kill them");
    }
}

void MyNotification::on_start() {
    // Read afresh on every launch, so the record matches the file whatever happened before.
    core::SaveData::Instance = std::make_unique<core::SaveData>();
    core::SaveLoad::LoadProgress();
    if (core::SaveData::Instance->Notified) {
        return;
    }
    service().cancel_all();
    ScheduleNormal();
    ScheduleAdvance();
    core::SaveData::Instance->Notified = true;
    core::SaveLoad::SaveProgress();
}

}  // namespace sortie::services
