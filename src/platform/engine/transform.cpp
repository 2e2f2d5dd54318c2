#include "platform/engine/transform.hpp"

#include "platform/engine/scene_object.hpp"

namespace sortie::engine {

Vec3 Transform::position() const {
    const SceneObject* parent = owner_.parent();
    if (parent == nullptr) {
        return local_position_;
    }
    const Transform& above = parent->transform();
    return above.position() + above.rotation() * local_position_;
}

void Transform::set_position(Vec3 position) {
    const SceneObject* parent = owner_.parent();
    if (parent == nullptr) {
        local_position_ = position;
        return;
    }
    const Transform& above = parent->transform();
    local_position_ = above.rotation().inverse() * (position - above.position());
}

Quat Transform::rotation() const {
    const SceneObject* parent = owner_.parent();
    return parent == nullptr ? local_rotation_ : parent->transform().rotation() * local_rotation_;
}

void Transform::set_rotation(Quat rotation) {
    const SceneObject* parent = owner_.parent();
    local_rotation_ =
        parent == nullptr ? rotation : parent->transform().rotation().inverse() * rotation;
}

}  // namespace sortie::engine
