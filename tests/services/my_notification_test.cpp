/*
 * Launches the notification scheduler over one temporary data directory and checks what it leaves
 * there. Two files carry state from launch to launch: the save record, whose Notified flag tells
 * the scheduler that its work is done, and the notification schedule. Each launch resets the
 * engine, so what a later launch knows comes from those files.
 */
#include "services/my_notification.hpp"
#include "platform/host/engine_host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "platform/device/notifications.hpp"
#include "platform/storage/files.hpp"
#include "service_test.hpp"
#include "temp_dir.hpp"

namespace sortie::services {
namespace {

using ::testing::Each;
using ::testing::Field;
using ::testing::Ne;

class MyNotificationTest : public ServiceTest {
  protected:
    /// One launch of the scene that carries the scheduler, on a fresh engine over the same data.
    void launch() {
        // The path is set before the component is added, so its start-up finds the files of
        // earlier launches.
        engine::EngineHost(engine::Engine::reset()).set_data_path(data_.path());
        engine::Engine::current().create_object("Notifications").add_component<MyNotification>();
        engine::Engine::current().step();
    }

    // Reads from the directory rather than from an engine, so it works across resets.
    [[nodiscard]] std::vector<device::ScheduledNotification> pending() const {
        return device::list_notifications(data_.path()).pending;
    }

    // A missing file reads as an empty string.
    [[nodiscard]] std::string schedule_file() const {
        return storage::read_file(data_ / device::NotificationService::kFileName).value_or("");
    }

    testing::TempDir data_;
};

TEST_F(MyNotificationTest, TheFirstLaunchSchedulesTheSixRemindersAndRemembersIt) {
    launch();

    const auto scheduled = pending();
    ASSERT_EQ(scheduled.size(), 6U);
    // In seconds: 6 hours, then 1, 3, 5, 7 and 9 days.
    const std::int64_t delays[] = {21600, 86400, 259200, 432000, 604800, 777600};
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        SCOPED_TRACE(i);
        // Comparing the difference keeps the check independent of the time at which the test runs.
        EXPECT_EQ(scheduled[i].due_at - scheduled[i].scheduled_at, delays[i]);
        EXPECT_EQ(scheduled[i].title, i == 0 ? "Thanks for Downloading" : "Zombie are in the Town");
        EXPECT_EQ(scheduled[i].message,
                  i == 0 ? "Keep supporting us. Click Here to Play" : ",Go Kill them");
        EXPECT_EQ(scheduled[i].small_icon, device::SmallIcon::bell);
        EXPECT_EQ(scheduled[i].large_icon, device::SmallIcon::application);
        EXPECT_EQ(scheduled[i].small_icon_color, (std::array<float, 4>{0.0f, 0.6f, 1.0f, 1.0f}));
    }
    const core::SaveInspection save = core::SaveLoad::Inspect(data_ / "SavedGame.json");
    ASSERT_TRUE(save.record.has_value());
    EXPECT_EQ(save.verified, true);
    EXPECT_EQ((*save.record)["Notified"], true);
}

TEST_F(MyNotificationTest, LaterLaunchesLeaveTheScheduleAlone) {
    launch();
    const std::string first = schedule_file();
    launch();
    EXPECT_EQ(schedule_file(), first);
    // Two missing files would also compare equal, as both read as empty; the count rules that out.
    EXPECT_EQ(pending().size(), 6U);
}

TEST_F(MyNotificationTest, AResetSaveRecordCancelsWhatIsPendingAndSchedulesAgain) {
    launch();
    // A seventh pending entry. Without cancelling, the relaunch would leave 13: these seven and
    // six new ones.
    device::NotificationService(data_.path())
        .schedule({std::chrono::seconds(60), "Stray", "from before", {}, device::SmallIcon::bell});
    // Removes the Notified flag but leaves the schedule file, so the next launch has old entries
    // to cancel.
    ASSERT_TRUE(storage::delete_file(data_ / "SavedGame.json"));
    launch();

    const auto scheduled = pending();
    ASSERT_EQ(scheduled.size(), 6U);
    EXPECT_THAT(scheduled, Each(Field(&device::ScheduledNotification::title, Ne("Stray"))));
    EXPECT_TRUE(core::SaveData::Instance->Notified);
}

TEST_F(MyNotificationTest, EachLaunchReadsTheRecordAfreshDroppingUnsavedChanges) {
    launch();
    core::SaveData::Instance->Coins = 999;  // changed, never saved
    // A second component on the same engine, with no reset, so the return of Coins from 999 to 0
    // must come from the component reading the file again.
    engine::Engine::current().create_object("Again").add_component<MyNotification>();
    engine::Engine::current().step();
    EXPECT_EQ(core::SaveData::Instance->Coins, 0);
    EXPECT_TRUE(core::SaveData::Instance->Notified);
}

}  // namespace
}  // namespace sortie::services
