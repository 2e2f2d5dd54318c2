#include "platform/engine/scene_object.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/engine.hpp"
#include "platform/engine/world/component_pool.hpp"

namespace sortie::engine {

namespace detail {

std::string demangled_type_name(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Log lines read better with the bare class name.
    if (const auto colon = name.rfind("::"); colon != std::string::npos) {
        name.erase(0, colon + 2);
    }
    return name;
}

}  // namespace detail

SceneObject::SceneObject(Engine& engine, ObjectId id, std::string name)
    : engine_(engine), id_(id), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void* SceneObject::operator new(std::size_t size) {
    return ComponentPool::allocate(size);
}

void SceneObject::operator delete(void* block, std::size_t size) noexcept {
    ComponentPool::release(block, size);
}

void SceneObject::close_gaps() const {
    close_gaps(children_);
    destroyed_children_ = 0;
}

void SceneObject::join_siblings(std::vector<SceneObject*>& list, SceneObject& object) {
    object.sibling_index_ = list.size();
    list.push_back(&object);
}

bool SceneObject::leave_gap(std::vector<SceneObject*>& list, const SceneObject& object) {
    if (object.sibling_index_ >= list.size() || list[object.sibling_index_] != &object) {
        return false;
    }
    list[object.sibling_index_] = nullptr;
    return true;
}

void SceneObject::close_gaps(std::vector<SceneObject*>& list) {
    std::size_t kept = 0;
    for (SceneObject* object : list) {
        if (object != nullptr) {
            object->sibling_index_ = kept;
            list[kept++] = object;
        }
    }
    list.resize(kept);
}

bool SceneObject::active_in_hierarchy() const {
    for (const SceneObject* at = this; at != nullptr; at = at->parent_) {
        if (!at->active_self_ || at->destroyed_ || at->template_root_) {
            return false;
        }
    }
    return true;
}

void SceneObject::set_active(bool active) {
    engine_.set_object_active(*this, active);
}

bool SceneObject::is_template() const {
    const SceneObject* at = this;
    while (at->parent_ != nullptr) {
        at = at->parent_;
    }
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
    const auto& live = children();
    return index < live.size() ? live[index] : nullptr;
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world_placement) {
    engine_.set_parent(*this, parent, keep_world_placement);
}

SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const SceneObject* next = nullptr;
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
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
    std::string result = name_;
    for (const SceneObject* at = parent_; at != nullptr; at = at->parent_) {
        result = at->name_ + "/" + result;
    }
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
                                      std::unique_ptr<Component> (*make_blank)()) {
    Component& added = *component;
    attach(std::move(component), type_name, make_blank);
    return added;
}

void SceneObject::attach(std::unique_ptr<Component> component, std::string_view type_name,
                         std::unique_ptr<Component> (*make_blank)()) {
    component->type_name_ = type_name;
    component->make_blank_ = make_blank;
    engine_.attach_component(*this, std::move(component));
}

std::vector<Component*> SceneObject::components() const {
    std::vector<Component*> found;
    found.reserve(components_.size());
    for (const auto& component : components_) {
        if (!component->destroyed()) {
            found.push_back(component.get());
        }
    }
    return found;
}

Component* SceneObject::get_component_by_type_name(std::string_view type_name) const {
    for (const auto& component : components_) {
        if (!component->destroyed() && component->type_name() == type_name) {
            return component.get();
        }
    }
    return nullptr;
}

}  // namespace sortie::engine
