/*
 * Holds the process-wide list of reset callbacks, run in order of registration, and forwards log
 * lines to the current engine's logger.
 */
#include <utility>
#include <vector>

#include "platform/engine/class_wide_reset.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/game_log.hpp"

namespace sortie::engine {
namespace {

std::vector<std::function<void()>>& class_wide_resets() {
    // Built on first use, so registrations made during static initialisation find it ready.
    static std::vector<std::function<void()>> resets;
    return resets;
}

}  // namespace

bool register_class_wide_reset(std::function<void()> reset) {
    class_wide_resets().push_back(std::move(reset));
    return true;
}

void reset_class_wide_values() {
    // A callback must not register another, since growing the vector would invalidate this
    // iteration.
    for (const auto& reset_values : class_wide_resets()) {
        reset_values();
    }
}

void Log::info(std::string_view text) {
    Engine::current().logger().info(text);
}

void Log::warning(std::string_view text) {
    Engine::current().logger().warning(text);
}

void Log::error(std::string_view text) {
    Engine::current().logger().error(text);
}

}  // namespace sortie::engine
