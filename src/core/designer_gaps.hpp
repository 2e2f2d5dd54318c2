#pragma once

#include <set>
#include <string>
#include <string_view>

namespace sortie::engine {
class SceneObject;
}

namespace sortie::core {

/// Error lines about a component's designer data, each written once per component: a gap checked on
/// every frame must not flood the log.
class DesignerGaps {
  public:
    explicit DesignerGaps(std::string_view component) : component_(component) {}

    /// Writes "<component>: <field> <problem>" the first time this field has this problem.
    void report(std::string_view field, std::string_view problem);
    /// The same for a component that names its object: "<component> on "<path>": <field>
    /// <problem>".
    void report(const engine::SceneObject& where, std::string_view field, std::string_view problem);
    /// Writes "<component>: <problem>" once, for a gap no one field holds (the scene lacks an
    /// object, a list is shorter than a wave asks).
    void report(std::string_view problem);
    /// The same naming the object: "<component> on "<path>": <problem>".
    void report(const engine::SceneObject& where, std::string_view problem);

  private:
    void write_once(std::string line);

    std::string_view component_;
    std::set<std::string, std::less<>> reported_;
};

}  // namespace sortie::core
