/*
 * Turns ids back into live pointers by asking the engine that issued them, found through the id's
 * world; a null id, or one whose engine is not found, gives nullptr.
 */
#include "platform/engine/ref.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::engine {

SceneObject* resolve_object(ObjectId id) {
    Engine* issuer = id.is_null() ? nullptr : Engine::issuer_of(id.world);
    return issuer != nullptr ? issuer->resolve(id) : nullptr;
}

Component* resolve_component(ComponentId id) {
    Engine* issuer = id.is_null() ? nullptr : Engine::issuer_of(id.world);
    return issuer != nullptr ? issuer->resolve(id) : nullptr;
}

void throw_missing_reference(const char* what) {
    throw MissingReferenceError(what);
}

// A null pointer makes an unset reference, not an error.
ObjectRef::ObjectRef(const SceneObject* object)
    : id_(object != nullptr ? object->id() : ObjectId{}) {}

ObjectRef::ObjectRef(const SceneObject& object) : id_(object.id()) {}

}  // namespace sortie::engine
