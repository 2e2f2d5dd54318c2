// Feeds arbitrary bytes to the reminder schedule as a damaged or hostile notifications.json would
// reach it. Checks what the player is promised: listing it never fails, and what `state` prints of
// it holds no control character; scheduling afterwards leaves a readable schedule holding the new
// reminder, and a file that was not a schedule was kept aside byte for byte.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "app/notification_report.hpp"
#include "platform/device/notifications.hpp"
#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"
#include "platform/storage/files.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "notification schedule broke its promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sortie::device;
    static const sortie::fuzz::ScratchDir scratch;
    scratch.clear();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path file = scratch.path() / NotificationService::kFileName;
    sortie::fuzz::ScratchDir::write(file, input.data(), input.size());

    sortie::engine::Engine& engine = sortie::engine::Engine::reset();
    sortie::engine::EngineHost(engine).logger().enable_standard_error(false);
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'798'000'000));
    const NotificationListing listing = list_notifications(scratch.path(), now);
    std::ostringstream text;
    sortie::app::print_notifications(listing, text);
    for (const char c : text.str()) {
        require(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F),
                "a control character reaches the terminal");
    }
    (void)sortie::app::notifications_json(listing).dump();

    NotificationService service(scratch.path(), [now] { return now; });
    service.schedule(
        {std::chrono::seconds(60), "Fresh", "m", {0.0f, 0.6f, 1.0f, 1.0f}, SmallIcon::bell});
    const NotificationListing after = list_notifications(scratch.path(), now);
    require(after.problem.empty(), "the schedule written is not readable");
    require(std::any_of(after.pending.begin(), after.pending.end(),
                        [&](const ScheduledNotification& entry) {
                            return entry.title == "Fresh" && entry.due_at == 1'798'000'060;
                        }),
            "the new reminder is missing");
    require(after.pending.size() == (listing.problem.empty() ? listing.pending.size() + 1 : 1),
            "pending reminders were lost");

    std::size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path() != file) {
            ++kept;
            require(sortie::storage::read_file(entry.path()) == input,
                    "the kept file differs from the input");
        }
    }
    require(kept == (listing.problem.empty() ? 0U : 1U), "an unreadable schedule was not kept");
    sortie::engine::Engine::reset();
    return 0;
}
