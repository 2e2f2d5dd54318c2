#include "services/vibration.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::services {
namespace {

std::vector<std::int64_t>& requested() {
    static std::vector<std::int64_t> lengths;
    return lengths;
}

const bool registered = engine::Engine::register_class_wide_reset([] { requested().clear(); });

}  // namespace

void Vibration::Vibrate(std::int64_t milliseconds) {
    requested().push_back(milliseconds);
}

const std::vector<std::int64_t>& Vibration::vibrations() {
    return requested();
}

}  // namespace sortie::services
