#pragma once

#include <cstring>

#include "platform/engine/math.hpp"

namespace sortie::engine {

class SceneObject;

/// Placement of a scene object: local position and rotation under its parent; world values derive
/// from them. The world values are kept once worked out, and worked out again only after this
/// placement or one above it changes, so reading them costs nothing in the object's depth; no
/// walk up or down the tree recurses, so any depth fits the stack.
class Transform {
  public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    [[nodiscard]] Vec3 local_position() const { return local_position_; }
    /// Setting the value already held (bit for bit) changes nothing and forgets nothing.
    void set_local_position(Vec3 position) {
        if (same_bits(position, local_position_)) {
            return;
        }
        local_position_ = position;
        offset_known_ = false;
        moved();
    }
    [[nodiscard]] Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat rotation) {
        if (same_bits(rotation, local_rotation_)) {
            return;
        }
        local_rotation_ = rotation;
        turn_known_ = false;
        moved();
    }
    [[nodiscard]] Vec3 local_euler_angles() const { return local_rotation_.to_euler(); }
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(Quat::from_euler(degrees)); }

    [[nodiscard]] Vec3 position() const {
        if (!world_known_) {
            work_out_world();
        }
        return world_position_;
    }
    void set_position(Vec3 position);
    [[nodiscard]] Quat rotation() const {
        if (!world_known_) {
            work_out_world();
        }
        return world_rotation_;
    }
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

    /// Forgets the world values here and below: the object moved, or moved under a new parent.
    void moved();

  private:
    /// Works out the world values of this transform and of every one above it not known.
    void work_out_world() const;

    template <class T>
    static bool same_bits(const T& a, const T& b) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }

    SceneObject& owner_;
    Vec3 local_position_;
    Quat local_rotation_;
    // Known world values; a transform not known has no known one below it.
    mutable Vec3 world_position_;
    mutable Quat world_rotation_;
    mutable bool world_known_ = false;
    // A parent that only walked keeps its turn, and so do the products of this transform's local
    // values with it: they are kept beside the parent rotation they came from, and used again
    // while it and the local value are the same, bit for bit.
    mutable bool offset_known_ = false;
    mutable bool turn_known_ = false;
    mutable Quat parent_rotation_seen_;
    mutable Vec3 world_offset_;  ///< The parent's rotation applied to the local position.
};

}  // namespace sortie::engine
