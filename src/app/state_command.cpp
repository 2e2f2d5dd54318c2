/*
 * Reports what a data directory holds and whether the next run could use it, as text or as JSON.
 * run_state drives the work: it checks the directory, inspects the save file, opens the preference
 * store read-only, lists the reminders, and condenses the results into a Summary. The checks share
 * one StateFindings, which has to be complete before either printer runs, because both print from
 * it. Problems are repeated on the error stream and turn the exit status into 1; notes and an
 * unreadable preference file leave it at 0.
 */
#include "app/state_command.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "game/engine_setup.hpp"
#include "app/notification_report.hpp"
#include "core/pref_keys.hpp"
#include "core/save_load.hpp"
#include "platform/device/notifications.hpp"
#include "platform/storage/data_dir.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/json.hpp"
#include "platform/storage/preference_store.hpp"
#include "platform/storage/printable.hpp"
#include "platform/storage/session_lock.hpp"

namespace sortie::app {
namespace {

namespace fs = std::filesystem;

// Paths on Linux are bytes; a JSON report must still be valid UTF-8.
std::string render_report(const storage::Json& value) {
    // The library's default handler throws on bytes that are not UTF-8; this one writes U+FFFD in
    // their place, so an odd file name cannot stop the report. A number or a string comes out on
    // one line, which lets print_text use this for single values too.
    return value.dump(4, ' ', false, storage::Json::error_handler_t::replace);
}

// One row of the preferences listing, shared by the summary and both printers.
struct PreferenceReport {
    std::string key;
    storage::Json value;
    // False means that the value is the default a read falls back on, not something held in the
    // file.
    bool stored = false;
};

// The generic lambda has to compile for each alternative of PreferenceValue, so a type added there
// must convert to Json.
storage::Json preference_json(const storage::PreferenceValue& value) {
    return std::visit([](const auto& held) { return storage::Json(held); }, value);
}

/// Every known key as a read returns it, then the other stored keys in key order.
std::vector<PreferenceReport> read_preferences(const storage::PreferenceStore* store) {
    // Known keys come first, in the order of known_preferences, and they get a row even without a
    // store. The summary depends on that: known_value finds its keys among these rows.
    std::vector<PreferenceReport> report;
    std::set<std::string, std::less<>> known;
    for (const core::KnownPreference& preference : core::known_preferences()) {
        // Remembered for the second pass, which skips these keys. Without it a stored known key
        // would be listed twice, and print_json, which appends without looking for duplicates,
        // would write it twice.
        known.insert(preference.key);
        const bool stored = store != nullptr && store->has_key(preference.key);
        // A null store stands for a missing or unopened file: the row then carries the default and
        // is marked as not stored.
        const std::int32_t value = store != nullptr
                                       ? store->get_int(preference.key, preference.read_default)
                                       : preference.read_default;
        report.push_back({preference.key, value, stored});
    }
    if (store != nullptr) {
        for (storage::PreferenceEntry& entry : store->entries()) {
            if (!known.contains(entry.key)) {
                // The key is moved out here, so the lookup in the known set has to come first.
                report.push_back({std::move(entry.key), preference_json(entry.value), true});
            }
        }
    }
    return report;
}

// Searches the rows in order and takes the first integer under the key. A key that is absent or
// holds something else gives 0, which a caller cannot tell from a stored 0.
std::int32_t known_value(const std::vector<PreferenceReport>& preferences, std::string_view key) {
    for (const PreferenceReport& preference : preferences) {
        if (preference.key == key && preference.value.is_number_integer()) {
            return preference.value.get<std::int32_t>();
        }
    }
    return 0;
}

/// What `state` found about the files, beyond their contents.
struct StateFindings {
    /// Each one means the next run will fail; `state` then exits 1.
    std::vector<std::string> problems;
    /// Each one is worth knowing but stops nothing.
    std::vector<std::string> notes;
    // Set as soon as something bears the file's name, before the store is opened, so it stays true
    // when opening fails.
    bool preference_file_found = false;
    /// Set when the preference file is there but not a readable store; the next run keeps it
    /// aside and starts afresh.
    std::string unreadable_preferences;
};

/// Why the next run could not use `data_dir`, if it could not: the start-up creates it (and its
/// missing parents) and writes files into it.
std::optional<std::string> data_dir_problem(const fs::path& data_dir) {
    // A trailing slash leaves the path without a file name: "/a/b/" becomes "/a/b". Otherwise the
    // first step up would land on the same directory and the message would speak of a parent.
    fs::path probe = data_dir.has_filename() ? data_dir : data_dir.parent_path();
    bool is_the_directory = true;
    // Climbs to the nearest path that exists and judges that one. With /home/u present and
    // /home/u/x/y wanted, it tries y, then x, then u, and u must be a directory in which x can be
    // made.
    for (;;) {
        struct stat info {};
        if (::stat(probe.c_str(), &info) == 0) {
            const std::string where = is_the_directory
                                          ? "the data directory " + data_dir.string()
                                          : "the data directory " + data_dir.string() +
                                                " cannot be created: " + probe.string();
            if (!S_ISDIR(info.st_mode)) {
                return where + " is not a directory";
            }
            // Making an entry in a directory takes both write and search permission, so write
            // alone is not enough.
            if (::access(probe.c_str(), W_OK | X_OK) != 0) {
                return where + " cannot be written (" + std::strerror(errno) + ")";
            }
            return std::nullopt;
        }
        // Both codes mean that an ancestor decides. For /a/f/d where f is a plain file, stat fails
        // with ENOTDIR, the next round finds f itself, and the directory test above reports it.
        // Other errors, such as a refused search permission, end the climb with their own message.
        if (errno != ENOENT && errno != ENOTDIR) {
            return "the data directory " + data_dir.string() + " cannot be looked at (" +
                   std::strerror(errno) + ")";
        }
        // The second test stops at the root, whose parent is itself; without it the loop could go
        // round for ever.
        if (!probe.has_parent_path() || probe.parent_path() == probe) {
            return std::nullopt;  // a relative path: created below the working directory
        }
        probe = probe.parent_path();
        // From here on a failure concerns an ancestor, and the message says that the directory
        // cannot be created.
        is_the_directory = false;
    }
}

/// Why the next run could not open `file` for writing, when something is there that it could not
/// (a directory, a socket, a link it will not follow).
std::optional<std::string> unwritable_file(const fs::path& file, bool follows_links) {
    struct stat info {};
    // With lstat a symbolic link is seen as a link and so fails the regular-file test below, even
    // when it points to a good file. With stat the target is judged, and a dangling link counts as
    // missing.
    const int rc = follows_links ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info);
    if (rc != 0) {
        return std::nullopt;  // missing: the run creates it
    }
    if (!S_ISREG(info.st_mode)) {
        return file.string() + " is not a regular file";
    }
    if (::access(file.c_str(), W_OK) != 0) {
        return file.string() + " cannot be written (" + std::strerror(errno) + ")";
    }
    return std::nullopt;
}

// Collects what can be learned from the file system alone. A directory that does not exist yet but
// can be created passes the first check, and the file checks after it then find nothing to object
// to.
void check_data_files(const fs::path& data_dir, StateFindings& findings) {
    if (auto problem = data_dir_problem(data_dir)) {
        findings.problems.push_back(*problem + "; the next run cannot start");
        // Checks on files inside an unusable directory would add nothing, so the first problem
        // stands alone.
        return;
    }
    if (const std::string exposure = storage::data_dir_exposure(data_dir); !exposure.empty()) {
        findings.notes.push_back("the data directory is not private: " + exposure +
                                 "; others could change or replace your progress");
    }
    // The log may be reached through a symbolic link, the session lock below may not: that is the
    // difference in the last argument.
    if (auto problem = unwritable_file(data_dir / game::kLogFileName, true)) {
        findings.problems.push_back("the log " + *problem + "; the next run cannot start");
    }
    if (auto problem = unwritable_file(data_dir / storage::SessionLock::kFileName, false)) {
        findings.problems.push_back("the session lock " + *problem + "; the next run cannot start");
    }
    // A running game is a note, so the exit status stays 0. A holder that is not above zero is
    // reported without a process number.
    if (const auto holder = storage::SessionLock::holder(data_dir)) {
        findings.notes.push_back(
            (*holder > 0 ? "a game is running on this data directory now (process " +
                               std::to_string(*holder) + ")"
                         : std::string("a game is running on this data directory now")) +
            "; another one is refused until it ends");
    }
    const fs::path journal = data_dir / (std::string(game::kPreferenceFileName) + "-journal");
    struct stat info {};
    // lstat notices whatever bears the name, a dangling link included.
    if (::lstat(journal.c_str(), &info) == 0) {
        findings.notes.push_back(
            "a rollback journal lies beside the preference file; the store "
            "keeps a write-ahead log instead, and the next run removes it");
    }
}

// Ends in one of four ways: no file gives nothing and no finding; a good store is returned; an
// unreadable one is recorded apart from the problems, as the next run copes with it; any other
// failure is a problem and makes the command return 1.
std::optional<storage::PreferenceStore> open_preferences(const fs::path& data_dir,
                                                         StateFindings& findings,
                                                         std::ostream& err) {
    const fs::path file = data_dir / game::kPreferenceFileName;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    findings.preference_file_found = true;
    try {
        storage::PreferenceStore store = storage::PreferenceStore::open_read_only(file);
        // The reporter holds a reference to err, so the stream must outlive the store. run_state
        // passes its own parameter, which does.
        store.set_error_reporter([&err](const std::string& message) {
            err << "[error] " << storage::printable(message) << '\n';
        });
        if (!store.foreign_wal().empty()) {
            findings.notes.push_back(
                "the write-ahead log beside the preference file is not its "
                "own (" +
                store.foreign_wal() + "); the next run keeps it aside and leaves it out, as shown");
        }
        return store;
    } catch (const storage::UnreadableStore& unreadable) {
        // Kept out of the problems on purpose of the exit status: this damage alone still lets the
        // command return 0.
        findings.unreadable_preferences = unreadable.reason();
    } catch (const std::exception& error) {
        findings.problems.push_back(std::string(error.what()) + "; the next run cannot start");
    }
    return std::nullopt;
}

/// The player's view: what they have and what comes next.
struct Summary {
    // Label and text in the order they were added, for print_text; the object below holds the same
    // labels with raw values, for print_json.
    std::vector<std::pair<std::string, std::string>> lines;
    storage::Json json = storage::Json::object();
};

// Works from the rows already read and not from the store, so missing preferences show up here as
// their read defaults.
Summary summarise(const core::SaveInspection& save, const std::vector<PreferenceReport>& prefs,
                  const device::NotificationListing& reminders) {
    Summary summary;
    // The label serves as the JSON key first and is moved into the lines afterwards; the other
    // order would index the object with a moved-from string.
    const auto add = [&summary](std::string label, std::string text, storage::Json value) {
        summary.json[label] = std::move(value);
        summary.lines.emplace_back(std::move(label), std::move(text));
    };
    const std::int32_t coins = known_value(prefs, core::kCoins);
    std::string coins_text = std::to_string(coins);
    if (save.record && save.record->contains("Coins")) {
        coins_text += " (the save file's own \"Coins\", " + render_report((*save.record)["Coins"]) +
                      ", is an old field the game never changes or reads: these stored coins "
                      "are your balance)";
    }
    add("coins", coins_text, coins);

    const std::int32_t unlocked = known_value(prefs, core::kCurrentlevel);
    // A value of 5 reads "levels 1 to 5 playable", while 0 or less reads as none yet; the JSON
    // gets the plain number in either case.
    add("unlocked_level",
        unlocked > 0 ? "levels 1 to " + std::to_string(unlocked) + " playable"
                     : "none yet (level selection unlocks level 1 when it opens)",
        unlocked);

    storage::Json owned = storage::Json::array();
    std::string owned_text;
    // The range includes the last gun, and a gun counts as owned when its value is exactly 1. If
    // guns 2 and 3 were owned, the text would be "gun 2, 3" and the JSON [2, 3].
    for (int gun = core::kFirstGun; gun <= core::kLastGun; ++gun) {
        if (known_value(prefs, core::GunKey(gun)) == 1) {
            owned.push_back(gun);
            owned_text += (owned_text.empty() ? "gun " : ", ") + std::to_string(gun);
        }
    }
    add("guns_owned", owned_text.empty() ? "none bought yet" : owned_text, owned);
    const std::int32_t chosen = known_value(prefs, core::kSelectedGun);
    add("gun_chosen",
        chosen == 0 ? "the starting gun (shop entry 0)" : "shop entry " + std::to_string(chosen),
        chosen);

    // Any value but 0 mutes, whereas consent below needs exactly 1, so an unexpected number there
    // counts as not given.
    const bool muted = known_value(prefs, core::kMuted) != 0;
    add("sound", muted ? "off (muted)" : "on", muted ? "off" : "on");
    const bool consent = known_value(prefs, core::kGDPR) == 1;
    add("ad_consent",
        consent ? "given (ads may be personalised)" : "not given (ads are not personalised)",
        consent);

    // Tested before the empty list, so that a schedule that could not be read is not passed off as
    // having no reminders. Both cases give null in the summary; print_json tells them apart with
    // "notifications_problem".
    if (!reminders.problem.empty()) {
        add("next_reminder", "unknown: the schedule cannot be read", nullptr);
    } else if (reminders.pending.empty()) {
        add("next_reminder", "none pending", nullptr);
    } else {
        // Taking the front as the next one relies on list_notifications putting the earliest
        // first.
        const device::ScheduledNotification& next = reminders.pending.front();
        storage::Json entry = storage::Json::object();
        // The title goes in raw because the JSON writer escapes control characters itself; the
        // text form needs printable for that.
        entry["title"] = next.title;
        entry["due"] = device::utc_text(next.due_at);
        add("next_reminder",
            "\"" + storage::printable(next.title) + "\" at " + device::utc_text(next.due_at),
            std::move(entry));
    }
    return summary;
}

// The order of the tests carries the meaning: each one assumes that those before it did not apply.
std::string save_verdict(const core::SaveInspection& save, const StateFindings& findings) {
    if (!save.exists) {
        // With a problem on record the next run may not get as far as a new game, so none is
        // promised.
        return findings.problems.empty() ? " (none yet; the next run starts a new game)"
                                         : " (none yet)";
    }
    if (save.blocked) {
        return " (cannot be read; the next run cannot load progress)";
    }
    // verified is an optional, and an empty one does not equal true, so a digest that was not
    // checked falls through to the tests below. The range test must precede the plain success, or
    // a verified but impossible save would be called good.
    if (save.verified == true && !save.out_of_range.empty()) {
        return " (digest verifies, but " + save.out_of_range +
               ", which the game cannot reach; the next run keeps it aside and resets this "
               "progress)";
    }
    if (save.verified == true) {
        return " (digest verifies)";
    }
    if (!save.record) {
        return " (cannot be read as a save record; the next run keeps it aside and starts a new "
               "game)";
    }
    // Reached with a readable record whose digest failed or was not established.
    return " (digest does NOT verify; the next run resets this progress)";
}

// Moves the keys and values out of the preferences, so the rows are of no use afterwards. The
// summary has to be built before this call.
void print_json(const fs::path& data_dir, const Summary& summary, const core::SaveInspection& save,
                std::vector<PreferenceReport>& preferences, const StateFindings& findings,
                const device::NotificationListing& reminders, std::ostream& out) {
    storage::Json save_json = storage::Json::object();
    save_json["path"] = save.path.string();
    // Null says that there is no verdict, which differs from false, a digest that does not match.
    save_json["verified"] = save.verified ? storage::Json(*save.verified) : storage::Json(nullptr);
    save_json["record"] = save.record ? *save.record : storage::Json(nullptr);
    // Here and below, optional members are left out when they are empty, so a reader has to test
    // for their presence.
    if (!save.problem.empty()) {
        save_json["problem"] = save.problem;
    }
    if (!save.out_of_range.empty()) {
        save_json["out_of_range"] = save.out_of_range;
    }
    // Keys are unique (the known ones, then the store's primary keys), so each is appended
    // without the member search an insert by name would make: thousands of rows stay linear.
    storage::Json preferences_json = storage::Json::object();
    // Appending straight to the object's storage keeps the order of the rows.
    auto& members = preferences_json.get_ref<storage::Json::object_t&>();
    members.reserve(preferences.size());
    for (PreferenceReport& preference : preferences) {
        members.emplace_back(std::move(preference.key), std::move(preference.value));
    }
    storage::Json report = storage::Json::object();
    report["summary"] = summary.json;
    report["data_dir"] = data_dir.string();
    report["save"] = std::move(save_json);
    report["preferences"] = std::move(preferences_json);
    report["notifications"] = notifications_json(reminders);
    if (!reminders.problem.empty()) {
        report["notifications_problem"] = reminders.problem;
    }
    if (!findings.unreadable_preferences.empty()) {
        report["preferences_unreadable"] = findings.unreadable_preferences;
    }
    if (!findings.notes.empty()) {
        report["notes"] = findings.notes;
    }
    if (!findings.problems.empty()) {
        report["problems"] = findings.problems;
    }
    out << render_report(report) << '\n';
}

// Prints the same material as print_json for a person; text that may hold control characters, such
// as paths and preference keys, passes through printable first.
void print_text(const fs::path& data_dir, const Summary& summary, const core::SaveInspection& save,
                const std::vector<PreferenceReport>& preferences, const StateFindings& findings,
                const device::NotificationListing& reminders, std::ostream& out) {
    // Maps the labels set in summarise to headings. A label without an entry is printed as it
    // stands, so a new summary line still appears.
    static const std::pair<std::string_view, std::string_view> kLabels[] = {
        {"coins", "Coins"},
        {"unlocked_level", "Unlocked"},
        {"guns_owned", "Guns owned"},
        {"gun_chosen", "Gun chosen"},
        {"sound", "Sound"},
        {"ad_consent", "Ad consent"},
        {"next_reminder", "Next reminder"}};
    out << "Summary:\n";
    for (const auto& [key, text] : summary.lines) {
        std::string_view label = key;
        for (const auto& [name, shown] : kLabels) {
            if (name == key) {
                label = shown;
            }
        }
        out << "  " << label << ": " << text << '\n';
    }
    for (const std::string& note : findings.notes) {
        out << "Note: " << storage::printable(note) << '\n';
    }
    out << "Data directory: " << storage::printable(data_dir.string()) << '\n'
        << "Save file: " << storage::printable(save.path.string()) << save_verdict(save, findings)
        << '\n';
    if (!save.problem.empty()) {
        out << "  problem: " << storage::printable(save.problem) << '\n';
    }
    if (save.record) {
        for (const auto& [name, value] : save.record->items()) {
            out << "  " << name << ": " << render_report(value) << '\n';
        }
    }
    // The rows below are read defaults in this case, since no store was opened; the heading
    // explains why.
    if (!findings.unreadable_preferences.empty()) {
        out << "Preferences (the file is unreadable: "
            << storage::printable(findings.unreadable_preferences)
            << "; the next run keeps it aside and starts with fresh preferences):\n";
    } else {
        out << "Preferences" << (findings.preference_file_found ? "" : " (no preference file yet)")
            << ":\n";
    }
    for (const PreferenceReport& preference : preferences) {
        out << "  " << storage::printable(preference.key) << ": "
            << storage::printable(render_report(preference.value))
            << (preference.stored ? "" : " (not stored)") << '\n';
    }
    print_notifications(reminders, out);
}

}  // namespace

// Gathers everything before it prints anything.
int run_state(const std::optional<fs::path>& data_dir_flag, bool json, std::ostream& out,
              std::ostream& err) {
    const fs::path data_dir = storage::resolve_data_dir(data_dir_flag);
    StateFindings findings;
    check_data_files(data_dir, findings);
    const core::SaveInspection save = core::SaveLoad::Inspect(data_dir / core::kSaveFileName);
    if (save.blocked) {
        // Joins the findings before printing, so that it reaches the JSON report and the exit
        // status as well as the error stream.
        findings.problems.push_back("the save file " + save.path.string() + " cannot be read (" +
                                    save.problem + "); the next run cannot load progress");
    }
    std::optional<storage::PreferenceStore> store = open_preferences(data_dir, findings, err);
    // Not const, because print_json empties the rows.
    std::vector<PreferenceReport> preferences = read_preferences(store ? &*store : nullptr);
    const device::NotificationListing reminders = device::list_notifications(data_dir);
    const Summary summary = summarise(save, preferences, reminders);

    if (json) {
        print_json(data_dir, summary, save, preferences, findings, reminders, out);
    } else {
        print_text(data_dir, summary, save, preferences, findings, reminders, out);
    }
    // Sent to err in JSON mode too, where out must stay a single JSON document.
    for (const std::string& problem : findings.problems) {
        err << "[error] " << storage::printable(problem) << '\n';
    }
    return findings.problems.empty() ? 0 : 1;
}

}  // namespace sortie::app
