/*
 * Tests the device layer where it reaches outside the game: a notification schedule kept in a
 * file, links handed to an external program, and a bridge to Android classes. NotificationService
 * writes changes into the data directory, and list_notifications() reads the same file without a
 * service, so tests usually write through one and check through the other. Listing leaves an
 * unreadable file where it is, while the next change moves it aside before writing. LinkOpener and
 * AndroidBridge are reached through current() and must be given a program or a profile before the
 * calls that depend on one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/device/android_bridge.hpp"
#include "platform/device/link_opener.hpp"
#include "platform/device/notifications.hpp"
#include "platform/storage/files.hpp"
#include "temp_dir.hpp"

namespace sortie::device {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class DeviceTest : public testing::FreshEngineTest {
  protected:
    // GoogleTest builds a new fixture for each test, so no test sees files from another.
    testing::TempDir data_;
};

// Notifications.

TEST_F(DeviceTest, TheScheduleOutlivesTheServiceAndListsWhatIsStillToCome) {
    system_clock::time_point now = system_clock::from_time_t(1'800'000'000);
    // Captures the variable by reference, so moving it forward later also moves the time for
    // services that use this clock.
    const WallClock clock = [&now] { return now; };
    {
        // The inner block destroys the service before anything is read, so the listing can only
        // come from the file.
        NotificationService service(data_.path(), clock);
        service.schedule(
            {seconds(3600), "Later", "in an hour", {0.0f, 0.6f, 1.0f, 1.0f}, SmallIcon::bell});
        // Scheduled second but due first, so that the order of the listing proves it is sorted by
        // due time.
        service.schedule({seconds(60), "Soon", "in a minute", {}, SmallIcon::bell});
    }

    const NotificationListing listing = list_notifications(data_.path(), now);
    EXPECT_TRUE(listing.exists);
    EXPECT_THAT(listing.problem, IsEmpty());
    ASSERT_EQ(listing.pending.size(), 2U);
    EXPECT_EQ(listing.pending[0].title, "Soon");  // earliest first
    // The fixed clock gives 1,800,000,000 + 3,600 s, exactly one hour after the scheduling time.
    EXPECT_EQ(listing.pending[1].due_at, 1'800'003'600);
    EXPECT_EQ(listing.pending[1].scheduled_at, 1'800'000'000);
    // Compared exactly: the colour has to survive being written as text and read back.
    EXPECT_EQ(listing.pending[1].small_icon_color[1], 0.6f);
    EXPECT_EQ(utc_text(listing.pending[1].due_at), "2027-01-15T09:00:00Z");

    // Once due, a notification has been shown and is no longer pending.
    now += seconds(120);
    // At 120 s "Soon", due at 60 s, has passed and "Later", due at 3,600 s, is still to come. A
    // newly made service must drop the past entry in the same way.
    EXPECT_EQ(list_notifications(data_.path(), now).pending.size(), 1U);
    EXPECT_EQ(NotificationService(data_.path(), clock).pending().size(), 1U);

    struct stat info {};
    ASSERT_EQ(stat((data_ / NotificationService::kFileName).c_str(), &info), 0);
    // The mask removes the file type bits. What remains must let the owner read and write and give
    // nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
}

TEST_F(DeviceTest, CancellingClearsTheScheduleOnDisk) {
    NotificationService service(data_.path());
    service.schedule({seconds(60), "Soon", "", {}, SmallIcon::bell});
    service.cancel_all();
    EXPECT_THAT(list_notifications(data_.path()).pending, IsEmpty());
    // A second service reads the file afresh, so an entry cleared only in the first one's memory
    // would show up here.
    EXPECT_THAT(NotificationService(data_.path()).pending(), IsEmpty());
}

// Replacing cancels what was pending and writes the new schedule whole, numbered afresh; an
// unreadable schedule is kept aside first, as before any change.
TEST_F(DeviceTest, ReplacingWritesTheNewScheduleWholeInPlaceOfTheOld) {
    const auto path = data_ / NotificationService::kFileName;
    NotificationService service(data_.path());
    service.schedule({seconds(60), "Stray", "", {}, SmallIcon::bell});
    // Given with the later one first. Numbers follow this order, so "Later" gets 1 and "Soon" gets
    // 2, but the listing sorts by due time and therefore returns 2 before 1.
    const std::vector<Notification> reminders = {
        {seconds(3600), "Later", "", {}, SmallIcon::bell},
        {seconds(120), "Soon", "", {}, SmallIcon::application}};
    service.replace_all(reminders);
    std::vector<std::pair<std::int64_t, std::string>> pending;
    for (const ScheduledNotification& entry : list_notifications(data_.path()).pending) {
        pending.emplace_back(entry.id, entry.title);
    }
    EXPECT_THAT(pending, ElementsAre(std::pair<std::int64_t, std::string>{2, "Soon"},
                                     std::pair<std::int64_t, std::string>{1, "Later"}));

    // The temporary stream is closed at the end of this statement, so the garbage is on disk
    // before replace_all() looks at the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "garbage";
    service.replace_all(reminders);
    EXPECT_EQ(list_notifications(data_.path()).pending.size(), 2U);
    EXPECT_THAT(log_lines().back(), HasSubstr("it was kept as"));
}

TEST_F(DeviceTest, AnUnreadableScheduleIsListedAsSuchAndKeptAsideOnTheNextChange) {
    const auto path = data_ / NotificationService::kFileName;
    // This is well-formed JSON whose id is text instead of a number, so it passes the parser and
    // fails on the type of the field.
    storage::write_file_atomic(path, R"({"notifications": [{"id": "one"}]})");

    const NotificationListing listing = list_notifications(data_.path());
    EXPECT_THAT(listing.problem, HasSubstr("wrong type"));
    EXPECT_TRUE(storage::file_exists(path));  // listing never moves anything

    NotificationService(data_.path()).schedule({seconds(60), "Fresh", "", {}, SmallIcon::bell});
    ASSERT_EQ(list_notifications(data_.path()).pending.size(), 1U);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
        // Adds 1 for each match, as starts_with() returns a bool. Exactly one kept copy is
        // expected.
        kept += entry.path().filename().string().starts_with("notifications.json.unreadable-");
    }
    EXPECT_EQ(kept, 1);
    EXPECT_THAT(log_lines().back(), HasSubstr("it was kept as"));
}

// Unreadable schedules met within one second must not overwrite each other's kept copy.
TEST_F(DeviceTest, EveryUnreadableScheduleIsKeptUnderANameOfItsOwn) {
    const auto path = data_ / NotificationService::kFileName;
    // A clock that stands still puts all the kept copies at the same instant, so a time in the
    // name could not keep them apart.
    const system_clock::time_point fixed = system_clock::now();
    NotificationService service(data_.path(), [fixed] { return fixed; });
    for (const std::string garbage : {"first garbage", "second garbage", "third garbage"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << garbage;
        service.schedule({seconds(60), "Fresh", "", {}, SmallIcon::bell});
    }
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(data_.path())) {
        if (entry.path().filename().string().starts_with("notifications.json.unreadable-")) {
            std::ifstream in(entry.path());
            kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Directory iteration has no defined order, so the contents are sorted before they are
    // compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_THAT(kept, ElementsAre("first garbage", "second garbage", "third garbage"));
    const std::vector<std::string> lines = log_lines();
    // Each piece of garbage must have its own error line that also says where it was kept; three
    // equal counts of files would not prove that.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.starts_with(
                                           "[error] Notifications: the schedule "
                                           "could not be read") &&
                                       line.find("it was kept as") != std::string::npos;
                            }),
              3);
}

TEST_F(DeviceTest, ASchedulePastItsSizeOrTimesIsRefusedWithoutReadingIt) {
    const auto path = data_ / NotificationService::kFileName;
    // Varies only the two times and keeps every other field valid, so a refusal can only be due to
    // the times.
    const auto entry = [](const std::string& scheduled, const std::string& due) {
        return R"({"notifications": [{"id": 1, "title": "t", "message": "m", "small_icon": "bell",)"
               R"( "large_icon": "application", "small_icon_color": [0, 0.6, 1, 1],)"
               R"( "scheduled_at": )" +
               scheduled + R"(, "due_at": )" + due + "}]}";
    };
    // The first two cases use the limits of a signed 64-bit integer, where plain arithmetic would
    // overflow: 100 minus the smallest value no longer fits. The third is due 100 s before it was
    // scheduled. In the last one, 1e300 is a valid double but far beyond the range of a float.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {entry("0", "9223372036854775807"), "times are not a schedule"},
        {entry("-9223372036854775808", "100"), "times are not a schedule"},
        {entry("200", "100"), "times are not a schedule"},
        {R"({"notifications": [{"id": 1, "title": "t", "message": "m", "small_icon": "bell",)"
         R"( "large_icon": "application", "small_icon_color": [1e300, 0, 0, 1],)"
         R"( "scheduled_at": 1, "due_at": 2}]})",
         "colour"},
    };
    for (const auto& [text, reason] : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_THAT(list_notifications(data_.path()).problem, HasSubstr(reason)) << text;
    }
    // A sparse file of 8 GiB: refused from its size, before a byte of it is read.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "x"; }
    // The wide type is needed because 8 << 30 does not fit in a 32-bit int. The limit in the
    // message, 1048576 bytes, is 1 MiB.
    std::filesystem::resize_file(path, std::uintmax_t{8} << 30);
    const NotificationListing listing = list_notifications(data_.path());
    EXPECT_THAT(listing.problem, HasSubstr("larger than the 1048576 bytes"));
    // The listing announces that the next change will move the file aside; the schedule() call
    // below then does so and leaves one readable entry.
    EXPECT_TRUE(listing.kept_aside_next);
    NotificationService(data_.path()).schedule({seconds(60), "Fresh", "", {}, SmallIcon::bell});
    EXPECT_EQ(list_notifications(data_.path()).pending.size(), 1U);
}

TEST_F(DeviceTest, WithoutADataDirectoryNothingIsWrittenAnywhere) {
    // The outer braces matter: with parentheses this line would declare a function instead of
    // creating a service.
    NotificationService service{std::filesystem::path()};
    service.schedule({seconds(60), "Nowhere", "", {}, SmallIcon::bell});
    service.cancel_all();
    // An empty directory joined with the file name gives just the name, so a stray file would
    // appear in the current working directory, which is where this looks.
    EXPECT_FALSE(storage::file_exists(NotificationService::kFileName));
    ASSERT_EQ(log_lines().size(), 2U);
    EXPECT_THAT(log_lines()[0], HasSubstr("no data directory"));
}

// Links.

TEST_F(DeviceTest, OnlyTheGamesSchemesArePassedOn) {
    struct Case {
        std::string link;
        bool allowed;
    };
    // Schemes are matched without regard to case, and a scheme with nothing after it is refused. A
    // link starting with dashes could be taken by the opener as an option, and a line break could
    // make one link look like two log lines.
    for (const Case& c :
         {Case{"market://details?id=com.sortie.game", true},
          Case{"https://example.com/privacy", true}, Case{"HTTP://example.com", true},
          Case{"", false}, Case{"file:///etc/passwd", false}, Case{"--help", false},
          Case{"javascript:alert(1)", false}, Case{"https://", false},
          Case{"https://example.com/\nforged line", false}}) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(LinkOpener::is_allowed(c.link), c.allowed);
    }
    LinkOpener& opener = LinkOpener::current();
    EXPECT_FALSE(opener.open("https://example.com/\n[error] forged"));
    // The list of refused links keeps the text as it came, but the log line shows a question mark
    // in place of the line break, so one refusal remains one line.
    EXPECT_THAT(opener.refused(), ElementsAre("https://example.com/\n[error] forged"));
    EXPECT_THAT(log_lines().back(), HasSubstr("https://example.com/?[error] forged"));
}

TEST_F(DeviceTest, TheOpenerGetsTheLinkAsOneArgumentWithNoShellBetween) {
    const auto script = data_ / "opener.sh";
    const auto seen = data_ / "seen";
    {
        // The inner block closes the script before it is started, because Linux refuses to execute
        // a file that is still open for writing.
        std::ofstream out(script);
        // The script writes the number of its arguments, a bar and the first argument, so a link
        // that was split would change the count.
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The space, the semicolon and the command substitution would split the link or create the
    // "pwned" file if a shell ever interpreted it.
    const std::string link = "https://example.com/a b;$(touch " + (data_ / "pwned").string() + ")";

    LinkOpener& opener = LinkOpener::current();
    opener.set_opener_program(script.string());
    opener.set_launch_enabled(true);
    ASSERT_TRUE(opener.open(link));

    std::optional<std::string> got;
    // The opener runs as a process of its own, so its result is polled for, up to 200 * 10 ms = 2
    // s. An empty file does not count, because the shell creates the output file before printf
    // fills it.
    for (int attempt = 0; attempt < 200 && !got; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::optional<std::string> bytes = storage::read_file(seen); bytes && !bytes->empty()) {
            got = bytes;
        }
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "1|" + link);
    EXPECT_FALSE(std::filesystem::exists(data_ / "pwned"));
}

TEST_F(DeviceTest, AMissingOpenerIsAnErrorLineNotACrash) {
    LinkOpener& opener = LinkOpener::current();
    opener.set_opener_program((data_ / "no-such-opener").string());
    opener.set_launch_enabled(true);
    // A program that cannot be started has to come back as false, so that the caller can tell it
    // from a link that was opened.
    EXPECT_FALSE(opener.open("https://example.com"));
    EXPECT_THAT(log_lines().back(), HasSubstr("could not start"));
}

TEST_F(DeviceTest, ADesktopSaysWhatBecameOfEachLinkAndHasNoStoreApp) {
    LinkOpener& opener = LinkOpener::current();
    // The standard command "true" ignores its arguments and succeeds, so opening works without a
    // browser.
    opener.set_opener_program("true");
    opener.set_launch_enabled(true);
    EXPECT_TRUE(opener.open("https://sortie.example/privacy"));
    EXPECT_EQ(log_lines().back(), "[info] Link opened with true: https://sortie.example/privacy");
    // The market scheme is an allowed one, yet the result is false because there is no store
    // application. A caller must therefore not take an allowed link for an opened one.
    EXPECT_FALSE(opener.open("market://details?id=sortie"));
    EXPECT_EQ(log_lines().back(),
              "[warning] Link not opened: no store app is present here to open "
              "\"market://details?id=sortie\"");
}

// The bridge.

TEST_F(DeviceTest, TheBridgeRefusesWhatTheDeviceDoesNotHave) {
    AndroidBridge& bridge = AndroidBridge::current();
    // The first value acts as the Android API level. VibrationEffect and hasAmplitudeControl()
    // both arrived with level 26, so at 24 the class lookup here and the method call further down
    // must throw.
    bridge.set_profile({24, true, true});
    EXPECT_THROW(bridge.find_class("android.os.VibrationEffect"), BridgeError);
    // This class exists on real devices, but the bridge offers only the classes it knows.
    EXPECT_THROW(bridge.find_class("java.lang.Runtime"), BridgeError);
    const JavaClass version = bridge.find_class("android.os.Build$VERSION");
    EXPECT_THROW(bridge.get_static(version, "RELEASE"), BridgeError);
    // A default-made JavaObject stands for null, and calling a method on it must throw.
    EXPECT_THROW(bridge.call(JavaObject{}, "vibrate", {}), BridgeError);

    const JavaClass player = bridge.find_class(AndroidBridge::kPlayerClass);
    const auto activity = std::get<JavaObject>(bridge.get_static(player, "currentActivity"));
    // An unknown service name gives a null object and no exception, as on Android, so callers have
    // to check the result before using it.
    EXPECT_EQ(std::get<JavaObject>(bridge.call(activity, "getSystemService", {std::string("x")})),
              JavaObject{});
    const auto vibrator =
        std::get<JavaObject>(bridge.call(activity, "getSystemService", {std::string("vibrator")}));
    EXPECT_THROW(bridge.call(vibrator, "hasAmplitudeControl", {}), BridgeError);
    EXPECT_EQ(std::get<bool>(bridge.call(vibrator, "hasVibrator", {})), true);
}

}  // namespace
}  // namespace sortie::device
