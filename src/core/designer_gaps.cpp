#include "frontend/designer_gaps.hpp"

#include "platform/engine/services.hpp"

namespace sortie::frontend {

void DesignerGaps::report(std::string_view field, std::string_view problem) {
    std::string line =
        std::string(component_) + ": " + std::string(field) + " " + std::string(problem);
    if (reported_.insert(line).second) {
        engine::Log::error(line);
    }
}

}  // namespace sortie::frontend
