/*
 * Keeps a factory for each component type name and makes components from it. A name is resolved to
 * a Kind, a pointer to its map entry, and both ways of adding a component end in the overload that
 * takes one. Entries are not erased and map nodes do not move, so a Kind stays good while more
 * types are added.
 */
#include "platform/engine/component_registry.hpp"

#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/engine/audio.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::engine {
namespace {

// A component keeps its type name as a view, and may outlive the registry that made it, so names
// live for the whole process. Set nodes never move.
std::string_view lasting_type_name(std::string_view name) {
    // The set is shared by every registry in the process, so the lock covers both the search and
    // the insertion.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> names;
    const std::lock_guard lock(mutex);
    auto it = names.find(name);
    if (it == names.end()) {
        it = names.emplace(name).first;
    }
    return *it;
}

}  // namespace

void ComponentRegistry::add(std::string name, Factory factory, OwnMoments own) {
    // Checked before anything is stored, so a refused call leaves the registry as it was.
    if (factory == nullptr) {
        throw std::invalid_argument("component type \"" + name + "\" needs a factory");
    }
    // Must come before the next line, which moves `name` away.
    const std::string_view lasting_name = lasting_type_name(name);
    // A second registration overwrites the entry in its place, so a Kind found earlier then uses
    // the new factory.
    factories_.insert_or_assign(std::move(name), Entry{factory, own, lasting_name});
}

bool ComponentRegistry::contains(std::string_view name) const {
    return factories_.find(name) != factories_.end();
}

std::vector<std::string> ComponentRegistry::names() const {
    std::vector<std::string> all;
    all.reserve(factories_.size());
    for (const auto& [name, entry] : factories_) {
        all.push_back(name);
    }
    return all;
}

ComponentRegistry::Kind ComponentRegistry::find(std::string_view name) const {
    const auto it = factories_.find(name);
    return it == factories_.end() ? Kind() : Kind(&it->second);
}

Component& ComponentRegistry::add_to(SceneObject& object, std::string_view name) const {
    const Kind kind = find(name);
    if (!kind) {
        throw std::invalid_argument("no component type named \"" + std::string(name) + "\"");
    }
    return add_to(object, kind);
}

Component& ComponentRegistry::add_to(SceneObject& object, Kind kind) const {
    // Only the Kind is read from here on, not this registry's map, so the registry that must still
    // be alive is the one that found it.
    if (!kind) {
        throw std::invalid_argument("no component type given");
    }
    const Entry& entry = *kind.entry_;
    // The factory is called for this component and also handed on itself, as it has the type of
    // ComponentKind::make_blank, which Engine::copy_tree uses for copies.
    return object.add_component(entry.factory(), entry.lasting_name, entry.factory, entry.own);
}

// Replaces kinds already registered under the same names, so a caller's own version of one has to
// be added afterwards.
void register_engine_components(ComponentRegistry& registry) {
    registry.add<AudioSource>();
    registry.add<Collider>();
    registry.add<RectTransform>();
    registry.add<Canvas>();
    registry.add<CanvasScaler>();
    registry.add<Text>();
    registry.add<Image>();
    registry.add<Slider>();
    registry.add<CanvasGroup>();
    registry.add<Button>();
}

}  // namespace sortie::engine
