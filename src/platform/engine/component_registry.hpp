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
            +[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); },
            detail::MomentsOf<T>::value);
    }
    /// Registers (or replaces) a kind. Throws std::invalid_argument for a null factory. `own`
    /// says which per-frame moments the kind has bodies for; by default it is assumed to have both.
    void add(std::string name, Factory factory, OwnMoments own = {});

  private:
    struct Entry {
        Factory factory;
        OwnMoments own;
        /// The name as the made components keep it, for the whole process.
        std::string_view lasting_name;
    };

  public:
    /// A registered kind found once by name, so that making many of it skips the name's lookups.
    /// Valid while the registry lives; a kind registered again under its name is made the new way.
    class Kind {
      public:
        Kind() = default;
        [[nodiscard]] explicit operator bool() const { return entry_ != nullptr; }

      private:
        friend class ComponentRegistry;
        explicit Kind(const Entry* entry) : entry_(entry) {}
        const Entry* entry_ = nullptr;
    };

    [[nodiscard]] bool contains(std::string_view name) const;
    /// The kind registered under `name`; false when there is none.
    [[nodiscard]] Kind find(std::string_view name) const;
    /// Every registered name, sorted.
    [[nodiscard]] std::vector<std::string> names() const;
    /// Adds a new component of the named kind. Throws std::invalid_argument for a name not
    /// registered.
    Component& add_to(SceneObject& object, std::string_view name) const;
    /// The same for a kind already found; throws std::invalid_argument for an empty one.
    Component& add_to(SceneObject& object, Kind kind) const;

  private:
    std::map<std::string, Entry, std::less<>> factories_;
};

/// Adds every component kind the engine itself provides: audio, physics and UI.
void register_engine_components(ComponentRegistry& registry);

}  // namespace sortie::engine
