#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"

namespace sortie::engine {

class SceneObject;

/// Component kinds by the type name scene files use.
class ComponentRegistry {
  public:
    using Factory = std::unique_ptr<Component> (*)();

    template <class T>
    void add() {
        add(
            std::string(T::kTypeName),
            +[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); });
    }
    /// Registers (or replaces) a kind. Throws std::invalid_argument for a null factory.
    void add(std::string name, Factory factory);

    [[nodiscard]] bool contains(std::string_view name) const;
    /// Every registered name, sorted.
    [[nodiscard]] std::vector<std::string> names() const;
    /// Adds a new component of the named kind. Throws std::invalid_argument for a name not
    /// registered.
    Component& add_to(SceneObject& object, std::string_view name) const;

  private:
    std::map<std::string, Factory, std::less<>> factories_;
};

/// Adds every component kind the engine itself provides: audio, physics and UI.
void register_engine_components(ComponentRegistry& registry);

}  // namespace sortie::engine
