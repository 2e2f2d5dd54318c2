/*
 * Builds one line of text per gap and logs it as an error unless this object has logged the same
 * text before. The overloads differ only in how they put the line together; all end in write_once,
 * which checks it against reported_.
 */
#include "core/designer_gaps.hpp"

#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::core {

void DesignerGaps::report(std::string_view field, std::string_view problem) {
    report(std::string(field) + " " + std::string(problem));
}

void DesignerGaps::report(const engine::SceneObject& where, std::string_view field,
                          std::string_view problem) {
    report(where, std::string(field) + " " + std::string(problem));
}

void DesignerGaps::report(std::string_view problem) {
    write_once(std::string(component_) + ": " + std::string(problem));
}

void DesignerGaps::report(const engine::SceneObject& where, std::string_view problem) {
    write_once(std::string(component_) + " on \"" + where.path() + "\": " + std::string(problem));
}

void DesignerGaps::write_once(std::string line) {
    // insert().second is true only for a new text, so another problem of the same field still gets
    // its own line.
    if (reported_.insert(line).second) {
        engine::Log::error(line);
    }
}

}  // namespace sortie::core
