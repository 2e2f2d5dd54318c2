/*
 * Keeps pending notifications in one JSON file that is rewritten whole on each change. schedule()
 * and replace_all() first call load_for_update(), which reads, checks and prunes the file, and
 * then store(); cancel_all() goes straight to store(). The two steps share unwritable_, through
 * which a failed load stops the store that follows it. list_notifications() applies the same
 * parsing and pruning without changing the disk, and pending() is built on it.
 */
#include "platform/device/notifications.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <utility>

#include "platform/engine/game_log.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/json.hpp"

namespace sortie::device {
namespace {

// The schedule is a handful of entries; anything this big was not written by the game, and it is
// refused before it is read.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// Times are kept between 1970 and the end of year 9999, so no difference of two overflows and
// every one prints as a date.
constexpr std::int64_t kLatestTime = 253402300799;

void log_error(const std::string& text) {
    engine::Log::error(text);
}

// Compares against small_icon_name(), so reading and writing share one spelling. A new icon must
// join this list too, or a file that names it is refused as a whole.
std::optional<SmallIcon> icon_named(std::string_view name) {
    for (const SmallIcon icon : {SmallIcon::bell, SmallIcon::application}) {
        if (small_icon_name(icon) == name) {
            return icon;
        }
    }
    return std::nullopt;
}

/// Colours go to disk with four decimals, so 0.6 reads as 0.6 and not as its float neighbour.
double rounded(float channel) {
    // 0.6f widened to double is about 0.60000002; times 10000 that is about 6000.0002, which
    // rounds to 6000 and divides back to 0.6.
    return std::round(static_cast<double>(channel) * 10000.0) / 10000.0;
}

// Apart from due_at_utc, read_entry() requires every member written here, so the two must change
// together.
storage::Json to_json(const ScheduledNotification& entry) {
    storage::Json json;
    json["id"] = entry.id;
    json["title"] = entry.title;
    json["message"] = entry.message;
    json["small_icon"] = small_icon_name(entry.small_icon);
    json["large_icon"] = small_icon_name(entry.large_icon);
    json["small_icon_color"] = storage::Json::array();
    for (const float channel : entry.small_icon_color) {
        json["small_icon_color"].push_back(rounded(channel));
    }
    json["scheduled_at"] = entry.scheduled_at;
    json["due_at"] = entry.due_at;
    // Only for people reading the file: read_entry() ignores it and takes the time from due_at.
    json["due_at_utc"] = utc_text(entry.due_at);
    return json;
}

// Sets `problem` on each false return. The entry may be partly filled by then, since colour
// channels are stored before the times are checked, so the caller must discard it.
bool read_entry(const storage::Json& json, ScheduledNotification& entry, std::string& problem) {
    const auto member = [&](const char* name) -> const storage::Json* {
        const auto found = json.find(name);
        return found != json.end() ? &*found : nullptr;
    };
    const storage::Json* id = member("id");
    const storage::Json* title = member("title");
    const storage::Json* message = member("message");
    const storage::Json* small_icon = member("small_icon");
    const storage::Json* large_icon = member("large_icon");
    const storage::Json* color = member("small_icon_color");
    const storage::Json* scheduled_at = member("scheduled_at");
    const storage::Json* due_at = member("due_at");
    // Each pointer is tested for null before it is used, and every type is settled here, before
    // the get calls below rely on it. A fractional number is not an integer to these tests, so a
    // time of 1.5 is refused.
    if (id == nullptr || !id->is_number_integer() || title == nullptr || !title->is_string() ||
        message == nullptr || !message->is_string() || small_icon == nullptr ||
        !small_icon->is_string() || large_icon == nullptr || !large_icon->is_string() ||
        color == nullptr || !color->is_array() || color->size() != 4 || scheduled_at == nullptr ||
        !scheduled_at->is_number_integer() || due_at == nullptr || !due_at->is_number_integer()) {
        problem = "a notification entry lacks a member or has one of the wrong type";
        return false;
    }
    const auto small = icon_named(small_icon->get<std::string>());
    const auto large = icon_named(large_icon->get<std::string>());
    if (!small || !large) {
        problem = "a notification entry names an unknown icon";
        return false;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const storage::Json& channel = (*color)[i];
        // The range test is negated so that a NaN, which fails both comparisons, would be refused
        // as well.
        if (!channel.is_number() ||
            !(channel.get<double>() >= 0.0 && channel.get<double>() <= 1.0)) {
            problem = "a notification colour is not four numbers from 0 to 1";
            return false;
        }
        entry.small_icon_color[i] = static_cast<float>(channel.get<double>());
    }
    const auto in_range = [](const storage::Json& time) {
        // An unsigned value is compared unsigned, because one above the signed maximum could turn
        // negative in a signed read: 18446744073709551615 would come out as -1.
        return time.is_number_unsigned()
                   ? time.get<std::uint64_t>() <= kLatestTime
                   : time.get<std::int64_t>() >= 0 && time.get<std::int64_t>() <= kLatestTime;
    };
    // Both range checks must pass before the signed reads that compare the two times. Equal times
    // are accepted, as a delay of zero produces them.
    if (!in_range(*scheduled_at) || !in_range(*due_at) ||
        due_at->get<std::int64_t>() < scheduled_at->get<std::int64_t>()) {
        problem =
            "a notification's times are not a schedule (before 1970, after 9999, or due "
            "before it was scheduled)";
        return false;
    }
    // The limit for times serves for ids too. It keeps the signed read below exact and leaves room
    // for the `entry.id + 1` in schedule().
    if (id->is_number_unsigned() && id->get<std::uint64_t>() > kLatestTime) {
        problem = "a notification's id is out of range";
        return false;
    }
    entry.id = id->get<std::int64_t>();
    entry.title = title->get<std::string>();
    entry.message = message->get<std::string>();
    entry.small_icon = *small;
    entry.large_icon = *large;
    entry.scheduled_at = scheduled_at->get<std::int64_t>();
    entry.due_at = due_at->get<std::int64_t>();
    return true;
}

/// The whole schedule in `bytes`, or nullopt with the reason.
std::optional<std::vector<ScheduledNotification>> parse_schedule(std::string_view bytes,
                                                                 std::string& problem) {
    std::string parse_error;
    const std::optional<storage::Json> json = storage::parse_json(bytes, &parse_error);
    if (!json) {
        problem = "not valid JSON: " + parse_error;
        return std::nullopt;
    }
    // When the root is not an object, `list` becomes end(), so that case and a missing member end
    // in the same message, and is_array() is not called on end().
    const auto list = json->is_object() ? json->find("notifications") : json->end();
    if (list == json->end() || !list->is_array()) {
        problem = "no \"notifications\" list";
        return std::nullopt;
    }
    std::vector<ScheduledNotification> schedule;
    for (const storage::Json& item : *list) {
        ScheduledNotification entry;
        // One bad entry rejects the whole schedule. Callers pass `problem` in empty and
        // read_entry() fills it whenever it fails, so if it is still empty here, the item was not
        // an object.
        if (!item.is_object() || !read_entry(item, entry, problem)) {
            if (problem.empty()) {
                problem = "a notification entry is not an object";
            }
            return std::nullopt;
        }
        schedule.push_back(std::move(entry));
    }
    return schedule;
}

// An entry due exactly at `now` counts as past: with `now` at 100, one due at 100 goes and one due
// at 101 stays. The stable sort leaves entries with equal due times in the order they had.
void keep_pending(std::vector<ScheduledNotification>& schedule, std::int64_t now) {
    std::erase_if(schedule,
                  [now](const ScheduledNotification& entry) { return entry.due_at <= now; });
    std::stable_sort(schedule.begin(), schedule.end(),
                     [](const ScheduledNotification& a, const ScheduledNotification& b) {
                         return a.due_at < b.due_at;
                     });
}

// The cast drops the fraction, so 10.9 seconds after the epoch becomes 10.
std::int64_t unix_seconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

std::string_view small_icon_name(SmallIcon icon) {
    return icon == SmallIcon::bell ? "bell" : "application";
}

std::string utc_text(std::int64_t unix_seconds) {
    const auto time = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    if (gmtime_r(&time, &utc) == nullptr) {
        return "?";
    }
    // A four-digit year gives 20 characters, which fit with the terminator.
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

NotificationService::NotificationService(std::filesystem::path data_dir, WallClock clock)
    : data_dir_(std::move(data_dir)), clock_(std::move(clock)) {}

std::int64_t NotificationService::now() const {
    return unix_seconds(clock_());
}

void NotificationService::schedule(const Notification& notification) {
    // With an empty directory the file name alone would be a relative path, and the schedule would
    // land in the working directory.
    if (data_dir_.empty()) {
        log_error("Notifications: the application has no data directory, nothing is scheduled");
        return;
    }
    // Entries already due are gone from this list, so each call also prunes the file.
    std::vector<ScheduledNotification> schedule = load_for_update();
    std::int64_t next_id = 1;
    for (const ScheduledNotification& entry : schedule) {
        // One above the highest pending id: 3 and 7 give 8, and an empty schedule gives 1. Ids are
        // unique among pending entries only, since the number of a pruned entry can come up again.
        next_id = std::max(next_id, entry.id + 1);
    }
    const std::int64_t at = now();
    schedule.push_back({next_id, notification.title, notification.message, notification.small_icon,
                        SmallIcon::application, notification.small_icon_color, at,
                        at + notification.delay.count()});
    store(schedule);
}

void NotificationService::cancel_all() {
    if (data_dir_.empty()) {
        log_error("Notifications: the application has no data directory, nothing is cancelled");
        return;
    }
    store({});
}

void NotificationService::replace_all(std::span<const Notification> notifications) {
    if (data_dir_.empty()) {
        log_error("Notifications: the application has no data directory, nothing is scheduled");
        return;
    }
    // Only for its rule that an unreadable schedule is kept aside before it is replaced.
    (void)load_for_update();
    // The clock is read once, so all entries count their delays from the same second. Ids restart
    // at 1 because no old entry survives.
    const std::int64_t at = now();
    std::vector<ScheduledNotification> schedule;
    schedule.reserve(notifications.size());
    std::int64_t id = 1;
    for (const Notification& notification : notifications) {
        schedule.push_back({id++, notification.title, notification.message, notification.small_icon,
                            SmallIcon::application, notification.small_icon_color, at,
                            at + notification.delay.count()});
    }
    store(schedule);
}

std::vector<ScheduledNotification> NotificationService::pending() const {
    // Reads the file afresh on each call, so nothing is cached between calls.
    return list_notifications(data_dir_, clock_()).pending;
}

// Returns an empty schedule when the file is missing, was moved aside or could not be handled.
// Only the last sets unwritable_, so a call must be followed by store(), which acts on the flag
// and clears it.
std::vector<ScheduledNotification> NotificationService::load_for_update() {
    const std::filesystem::path path = data_dir_ / kFileName;
    std::optional<std::string> bytes;
    std::string problem;
    try {
        bytes = storage::read_file(path, kMaxFileBytes);
    } catch (const storage::FileTooLarge&) {
        // A reason set here skips the parsing and leads to the keep-aside step below, because an
        // oversized file can still be moved.
        problem =
            "it is larger than the " + std::to_string(kMaxFileBytes) + " bytes a schedule may hold";
    } catch (const std::exception& error) {
        // Neither readable nor a file we could keep aside: it stays as it is.
        log_error(std::string("Notifications: the schedule could not be read: ") + error.what());
        unwritable_ = true;
        return {};
    }
    // `bytes` is also empty for an oversized file, so `problem` has to be tested to tell that from
    // a missing one.
    if (problem.empty() && !bytes) {
        return {};
    }
    std::optional<std::vector<ScheduledNotification>> schedule;
    if (problem.empty()) {
        schedule = parse_schedule(*bytes, problem);
    }
    if (!schedule) {
        // Kept for a look later, under a name nothing overwrites; the new schedule starts empty.
        try {
            const std::filesystem::path aside = storage::keep_aside(path, "unreadable");
            log_error("Notifications: the schedule could not be read (" + problem +
                      "); it was kept as " + aside.string());
        } catch (const std::exception& error) {
            log_error("Notifications: the schedule could not be read (" + problem +
                      ") and could not be kept aside (" + error.what() + ")");
            unwritable_ = true;
        }
        return {};
    }
    keep_pending(*schedule, now());
    return *schedule;
}

void NotificationService::store(const std::vector<ScheduledNotification>& schedule) {
    // The exchange clears the flag while testing it, so one store is refused and the next change
    // tries the file again.
    if (std::exchange(unwritable_, false)) {
        log_error("Notifications: the schedule is not replaced, so the unreadable one stays");
        return;
    }
    storage::Json json;
    // Set even when there are no entries: parse_schedule() refuses a file without the list, so an
    // empty schedule must be written as an empty array.
    json["notifications"] = storage::Json::array();
    for (const ScheduledNotification& entry : schedule) {
        json["notifications"].push_back(to_json(entry));
    }
    try {
        storage::write_file_atomic(data_dir_ / kFileName, storage::render_json(json));
    } catch (const std::exception& error) {
        log_error(std::string("Notifications: the schedule could not be written: ") + error.what());
    }
}

// Follows the same steps as load_for_update(), but reports in the listing what that method would
// log or move. The two must agree for kept_aside_next to be a true forecast.
NotificationListing list_notifications(const std::filesystem::path& data_dir,
                                       std::chrono::system_clock::time_point now) {
    NotificationListing listing;
    listing.path = data_dir / NotificationService::kFileName;
    std::optional<std::string> bytes;
    try {
        bytes = storage::read_file(listing.path, kMaxFileBytes);
    } catch (const storage::FileTooLarge&) {
        listing.exists = true;
        listing.problem =
            "it is larger than the " + std::to_string(kMaxFileBytes) + " bytes a schedule may hold";
        listing.kept_aside_next = true;
        return listing;
    } catch (const std::exception& error) {
        // kept_aside_next stays false here, because load_for_update() leaves a file it cannot read
        // where it is.
        listing.exists = true;
        listing.problem = error.what();
        return listing;
    }
    if (!bytes) {
        return listing;
    }
    listing.exists = true;
    std::optional<std::vector<ScheduledNotification>> schedule =
        parse_schedule(*bytes, listing.problem);
    listing.kept_aside_next = !schedule;
    if (schedule) {
        // Pruned only in memory; the file keeps its due entries until the next change rewrites it.
        keep_pending(*schedule, unix_seconds(now));
        listing.pending = std::move(*schedule);
    }
    return listing;
}

}  // namespace sortie::device
