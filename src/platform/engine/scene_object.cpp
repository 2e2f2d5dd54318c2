/*
 * Holds the storage and tree walks behind scene objects: process-wide records for tags and
 * component kinds, the list that owns an object's components, and lookups by path, root or type
 * name. Changes of activity, parent and attachment are passed to the engine, while the lookups
 * follow parent pointers and child lists directly. Child lists may contain null slots, so a walk
 * has to skip them until close_gaps compacts the list and renumbers what is left.
 */
#include "platform/engine/scene_object.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/engine/engine.hpp"
#include "platform/engine/world/component_pool.hpp"

namespace sortie::engine {

namespace detail {

std::string demangled_type_name(const std::type_info& type) {
    int status = 0;
    // The demangler returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Log lines read better with the bare class name.
    if (const auto colon = name.rfind("::"); colon != std::string::npos) {
        // For "sortie::engine::Door" the last "::" is at 14, so 16 characters go and "Door"
        // remains.
        name.erase(0, colon + 2);
    }
    return name;
}

const ComponentKind& lasting_kind(std::string_view name, std::unique_ptr<Component> (*make_blank)(),
                                  OwnMoments own) {
    // Nodes never move, so a component may keep a pointer to its kind for good.
    static std::mutex mutex;
    static std::map<std::pair<std::string_view, std::uintptr_t>, ComponentKind> kinds;
    const std::lock_guard lock(mutex);
    // Two makers sharing a name get separate records. The key stores a view, not a copy of the
    // characters.
    const auto key = std::pair{name, reinterpret_cast<std::uintptr_t>(make_blank)};
    return kinds.try_emplace(key, ComponentKind{name, make_blank, own}).first->second;
}

const std::string& shared_tag(std::string_view tag) {
    // Nodes never move, so an object may keep a pointer to its tag for good.
    static std::mutex mutex;
    static std::set<std::string, std::less<>> tags;
    const std::lock_guard lock(mutex);
    const auto found = tags.find(tag);
    // The transparent comparison lets the search run on the view, so a string is built only for a
    // tag not seen before.
    return found != tags.end() ? *found : *tags.emplace(tag).first;
}

const std::string& untagged() {
    // Binding the reference once spares later calls the lock and the search.
    static const std::string& tag = shared_tag("Untagged");
    return tag;
}

}  // namespace detail

OwnedComponents::~OwnedComponents() {
    clear();
}

void OwnedComponents::clear() {
    // A destructor may still add one; the loop takes that too.
    while (!empty()) {
        if (inline_count_ == 0) {  // spilled, since it is not empty
            // The whole list is moved out first, so a push_back from a destructor starts again in
            // the inline slots instead of growing a vector that is being destroyed.
            std::exchange(spilled_, {}).clear();
            continue;
        }
        std::array<Item, kInline> going;
        // With the count at zero and the slots vacated before the first reset, a destructor can
        // add components here without overwriting one still waiting its turn.
        const std::size_t count = std::exchange(inline_count_, 0);
        for (std::size_t i = 0; i < count; ++i) {
            going[i] = std::move(inline_[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            going[i].reset();
        }
    }
}

// With two items inline, the third reserves room for 4, moves both across and goes in behind them.
// The inline count must then be 0, because items() reads the inline array whenever it is not.
void OwnedComponents::spill(Item item) {
    if (spilled_.empty()) {
        spilled_.reserve(kInline * 2);
        for (std::size_t i = 0; i < inline_count_; ++i) {
            spilled_.push_back(std::move(inline_[i]));
        }
        inline_count_ = 0;
    }
    spilled_.push_back(std::move(item));
}

OwnedComponents::Item OwnedComponents::take(const Component& component) {
    if (!spilled_.empty()) {
        const auto it = std::find_if(spilled_.begin(), spilled_.end(),
                                     [&](const Item& held) { return held.get() == &component; });
        if (it == spilled_.end()) {
            return nullptr;
        }
        Item taken = std::move(*it);
        // The rest stay spilled even if they would fit inline; push_back returns to the inline
        // slots only once this list is empty.
        spilled_.erase(it);
        return taken;
    }
    for (std::size_t i = 0; i < inline_count_; ++i) {
        if (inline_[i].get() == &component) {
            Item taken = std::move(inline_[i]);
            // Readers dereference each of the first inline_count_ slots, so no hole may remain:
            // taking A from [A, B] leaves [B, null] and a count of 1.
            for (std::size_t j = i + 1; j < inline_count_; ++j) {
                inline_[j - 1] = std::move(inline_[j]);
            }
            --inline_count_;
            return taken;
        }
    }
    return nullptr;
}

SceneObject::SceneObject(Engine& engine, ObjectId id, std::string_view name)
    : engine_(engine), id_(id), name_(name), transform_(*this) {}

// Components go first, while the name, path and transform their destructors may read are whole.
SceneObject::~SceneObject() {
    components_.clear();
}

void* SceneObject::operator new(std::size_t size) {
    return ComponentPool::allocate(size);
}

void SceneObject::operator delete(void* block, std::size_t size) noexcept {
    ComponentPool::release(block, size);
}

void SceneObject::close_gaps() {
    close_gaps(children_);
    // A zero count lets child() index the list directly again.
    destroyed_children_ = 0;
}

void SceneObject::close_gaps(std::vector<SceneObject*>& list) {
    std::size_t kept = 0;
    // Writing in place is sound because kept never passes the read position. [A, null, B] becomes
    // [A, B] and B's index drops from 2 to 1, which leave_gap needs to find its slot.
    for (SceneObject* object : list) {
        if (object != nullptr) {
            object->sibling_index_ = static_cast<std::uint32_t>(kept);
            list[kept++] = object;
        }
    }
    list.resize(kept);
}

void SceneObject::set_active(bool active) {
    engine_.set_object_active(*this, active);
}

bool SceneObject::is_template() const {
    const SceneObject* at = this;
    while (at->parent_ != nullptr) {
        at = at->parent_;
    }
    // Only the topmost ancestor's flag is read, so the answer for a descendant follows its current
    // root.
    return at->template_root_;
}

SceneObject& SceneObject::root() {
    SceneObject* at = this;
    while (at->parent_ != nullptr) {
        at = at->parent_;
    }
    return *at;
}

SceneObject* SceneObject::child(std::size_t index) const {
    // Without gaps the index is the slot. Otherwise live children are counted: in [A, null, B],
    // child(1) is B and child(2) is null.
    if (destroyed_children_ == 0 && !destroyed_) {
        return index < children_.size() ? children_[index] : nullptr;
    }
    return children()[index];
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world_placement) {
    engine_.set_parent(*this, parent, keep_world_placement);
}

SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        // "Canvas/LevelComplete" yields "Canvas" and leaves "LevelComplete"; after the last name
        // the path is empty and the loop ends.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
        // The first live match in sibling order wins and there is no backing up: if two siblings
        // are called A and only the second has a child B, "A/B" finds nothing.
        for (const SceneObject* child : at->children()) {
            if (child->name_ == name) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
    }
    // An empty path gives null, not this object.
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
    std::string result = name_;
    for (const SceneObject* at = parent_; at != nullptr; at = at->parent_) {
        result = at->name_ + "/" + result;
    }
    // The "@" is the mark scene files use for objects in templates, as in "@Template/child".
    return is_template() ? "@" + result : result;
}

void SceneObject::keep_across_loads() {
    engine_.keep_across_loads(*this);
}

bool SceneObject::kept_across_loads() const {
    const SceneObject* at = this;
    while (at->parent_ != nullptr) {
        at = at->parent_;
    }
    return at->kept_;
}

Component& SceneObject::add_component(std::unique_ptr<Component> component,
                                      std::string_view type_name,
                                      std::unique_ptr<Component> (*make_blank)(), OwnMoments own) {
    // attach() stores the kind's address, so it needs the lasting record and not a temporary.
    return attach(std::move(component), detail::lasting_kind(type_name, make_blank, own));
}

Component& SceneObject::attach(std::unique_ptr<Component> component, const ComponentKind& kind) {
    // The reference is taken while the pointer still owns the component, which must not be null.
    // Its kind is set before the engine receives it.
    Component& added = *component;
    added.kind_ = &kind;
    engine_.attach_component(*this, std::move(component));
    return added;
}

std::vector<Component*> SceneObject::components() const {
    std::vector<Component*> found;
    // The size includes destroyed components, so it is an upper bound that avoids regrowth.
    found.reserve(components_.size());
    for_each_component([&found](Component& component) { found.push_back(&component); });
    return found;
}

Component* SceneObject::get_component_by_type_name(std::string_view type_name) const {
    for (const auto& component : components_) {
        // A component marked destroyed may still be in the list; skipping it lets a live one of
        // the same type further on be found.
        if (!component->destroyed() && component->type_name() == type_name) {
            return component.get();
        }
    }
    return nullptr;
}

}  // namespace sortie::engine
