#include "platform/engine/ref.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::engine {

SceneObject* resolve_object(ObjectId id) {
    return id.is_null() ? nullptr : Engine::current().resolve(id);
}

Component* resolve_component(ComponentId id) {
    return id.is_null() ? nullptr : Engine::current().resolve(id);
}

void throw_missing_reference(const char* what) {
    throw MissingReferenceError(what);
}

ObjectRef::ObjectRef(const SceneObject* object)
    : id_(object != nullptr ? object->id() : ObjectId{}) {}

ObjectRef::ObjectRef(const SceneObject& object) : id_(object.id()) {}

}  // namespace sortie::engine
