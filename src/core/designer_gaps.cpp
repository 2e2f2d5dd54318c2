#include "core/designer_gaps.hpp"

#include "platform/engine/services.hpp"

namespace sortie::core {

void DesignerGaps::report(std::string_view field, std::string_view problem) {
    std::string line =
        std::string(component_) + ": " + std::string(field) + " " + std::string(problem);
    if (reported_.insert(line).second) {
        engine::Log::error(line);
    }
}

}  // namespace sortie::core
