#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sortie::device {

enum class SmallIcon { bell, application };

[[nodiscard]] std::string_view small_icon_name(SmallIcon icon);

/// What the game asks to be shown later.
struct Notification {
    std::chrono::seconds delay{0};
    std::string title;
    std::string message;
    /// Red, green, blue, alpha, each 0 to 1.
    std::array<float, 4> small_icon_color{1.0f, 1.0f, 1.0f, 1.0f};
    SmallIcon small_icon = SmallIcon::bell;
};

/// One notification waiting in the schedule. Times are seconds since the Unix epoch, from 1970 to
/// the end of 9999, and none is due before it was scheduled.
struct ScheduledNotification {
    std::int64_t id = 0;
    std::string title;
    std::string message;
    SmallIcon small_icon = SmallIcon::bell;
    /// The application's own icon is always the large one.
    SmallIcon large_icon = SmallIcon::application;
    std::array<float, 4> small_icon_color{1.0f, 1.0f, 1.0f, 1.0f};
    std::int64_t scheduled_at = 0;
    std::int64_t due_at = 0;

    friend bool operator==(const ScheduledNotification&, const ScheduledNotification&) = default;
};

/// The schedule as it stands on disk, read without changing anything.
struct NotificationListing {
    std::filesystem::path path;
    bool exists = false;
    /// Not yet due, earliest first.
    std::vector<ScheduledNotification> pending;
    /// Why the file cannot be read; empty when it can.
    std::string problem;
    /// The file is there but is not a schedule: the next change keeps it aside and starts afresh.
    bool kept_aside_next = false;
};

using WallClock = std::function<std::chrono::system_clock::time_point()>;

/// The device's local notifications. The pending schedule lives in "notifications.json" in the
/// data directory, so it outlasts the process and can be listed. Scheduling and cancelling report
/// problems only as log lines: the game never checks them.
class NotificationService {
  public:
    static constexpr std::string_view kFileName = "notifications.json";

    explicit NotificationService(std::filesystem::path data_dir,
                                 WallClock clock = &std::chrono::system_clock::now);

    void schedule(const Notification& notification);
    /// Cancels every notification this application has scheduled.
    void cancel_all();
    /// Cancels every notification scheduled and schedules `notifications` in their place, in one
    /// write of the schedule: what is on disk is the old schedule or the whole new one.
    void replace_all(std::span<const Notification> notifications);
    /// What is still to come, earliest first.
    [[nodiscard]] std::vector<ScheduledNotification> pending() const;

  private:
    [[nodiscard]] std::int64_t now() const;
    /// The schedule on disk without what is already due; an unreadable file is kept aside first.
    std::vector<ScheduledNotification> load_for_update();
    void store(const std::vector<ScheduledNotification>& schedule);

    std::filesystem::path data_dir_;
    WallClock clock_;
    /// Set when an unreadable schedule could not be kept aside: the next store leaves it alone.
    bool unwritable_ = false;
};

/// Reads the schedule in `data_dir` as of `now`; never writes, moves or logs.
[[nodiscard]] NotificationListing list_notifications(
    const std::filesystem::path& data_dir,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

/// "2026-12-24T03:00:00Z".
[[nodiscard]] std::string utc_text(std::int64_t unix_seconds);

}  // namespace sortie::device
