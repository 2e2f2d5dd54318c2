#pragma once

#include <string>

#include "platform/engine/errors.hpp"
#include "platform/engine/handle.hpp"

namespace sortie::engine {

class SceneObject;
class Component;

/// Resolves ids in the engine that issued them; nullptr once the target is destroyed or that
/// engine is gone.
SceneObject* resolve_object(ObjectId id);
Component* resolve_component(ComponentId id);
[[noreturn]] void throw_missing_reference(const char* what);

/// Weak handle to a scene object. Tests as not set once the object is destroyed, in the same frame.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(const SceneObject*
                  object);  // NOLINT(google-explicit-constructor): designer refs read like pointers
    ObjectRef(const SceneObject& object);  // NOLINT(google-explicit-constructor)

    [[nodiscard]] SceneObject* get() const { return resolve_object(id_); }
    /// Precondition: set. A missing target throws, which the fault boundary turns into an error
    /// line.
    SceneObject& operator*() const { return deref(); }
    SceneObject* operator->() const { return &deref(); }
    explicit operator bool() const { return get() != nullptr; }

    [[nodiscard]] ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

  private:
    SceneObject& deref() const {
        SceneObject* object = get();
        if (object == nullptr) {
            throw_missing_reference(id_ ? "the scene object has been destroyed"
                                        : "a scene object reference is not set");
        }
        return *object;
    }

    ObjectId id_;
};

/// Weak handle to a component of type T, with ObjectRef's rules.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(const T* component)
        : id_(component_id_of(component)) {}  // NOLINT(google-explicit-constructor)
    Ref(const T& component)
        : id_(component_id_of(&component)) {}  // NOLINT(google-explicit-constructor)

    // The id was taken from a T, and ids are never reused for another component (nor issued by
    // two worlds alike), so the cast is exact.
    [[nodiscard]] T* get() const { return static_cast<T*>(resolve_component(id_)); }
    T& operator*() const { return deref(); }
    T* operator->() const { return &deref(); }
    explicit operator bool() const { return get() != nullptr; }

    [[nodiscard]] ComponentId id() const { return id_; }
    void reset() { id_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

  private:
    static ComponentId component_id_of(const T* component);

    T& deref() const {
        T* component = get();
        if (component == nullptr) {
            throw_missing_reference(id_ ? "the component has been destroyed"
                                        : "a component reference is not set");
        }
        return *component;
    }

    ComponentId id_;
};

}  // namespace sortie::engine
