#pragma once

#include "platform/engine/math.hpp"

namespace sortie::engine {

class SceneObject;

/// Placement of a scene object: local position and rotation under its parent; world values derive
/// from them.
class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    [[nodiscard]] Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 position) { local_position_ = position; }
    [[nodiscard]] Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat rotation) { local_rotation_ = rotation; }
    [[nodiscard]] Vec3 local_euler_angles() const { return local_rotation_.to_euler(); }
    void set_local_euler_angles(Vec3 degrees) { local_rotation_ = Quat::from_euler(degrees); }

    [[nodiscard]] Vec3 position() const;
    void set_position(Vec3 position);
    [[nodiscard]] Quat rotation() const;
    void set_rotation(Quat rotation);
    [[nodiscard]] Vec3 euler_angles() const { return rotation().to_euler(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::from_euler(degrees)); }
    void set_position_and_rotation(Vec3 position, Quat rotation) {
        set_position(position);
        set_rotation(rotation);
    }

    /// Moves along the object's own axes.
    void translate_local(Vec3 offset) { set_position(position() + rotation() * offset); }
    [[nodiscard]] Vec3 forward() const { return rotation() * Vec3::forward(); }
    [[nodiscard]] Vec3 right() const { return rotation() * Vec3::right(); }
    [[nodiscard]] Vec3 up() const { return rotation() * Vec3::up(); }

  private:
    SceneObject& owner_;
    Vec3 local_position_;
    Quat local_rotation_;
};

}  // namespace sortie::engine
