/*
 * Works out world placements when they are read and forgets them when something above changes. The
 * local setters call moved(), which clears world_known_ down the tree; the next position() or
 * rotation() on a cleared transform calls work_out_world(), which fills in the chain down from the
 * nearest known one. The world setters convert to local values and go through the local setters,
 * so they forget in the same way.
 */
#include "platform/engine/transform.hpp"

#include <vector>

#include "platform/engine/scene_object.hpp"

namespace sortie::engine {

void Transform::work_out_world() const {
    // The chain up to the nearest known transform (or the root), then down again, each from the
    // one above: the same sums, in the same order, as working each out from its parent's.
    thread_local std::vector<const Transform*> chain;
    chain.clear();
    for (const Transform* at = this; at != nullptr && !at->world_known_;) {
        chain.push_back(at);
        const SceneObject* parent = at->owner_.parent();
        at = parent != nullptr ? &parent->transform() : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Transform& t = **it;
        const SceneObject* parent = t.owner_.parent();
        if (parent == nullptr) {
            t.world_position_ = t.local_position_;
            t.world_rotation_ = t.local_rotation_;
            t.turn_known_ = false;  // the kept product was just overwritten
        } else {
            const Transform& above = parent->transform();
            // When the parent only walked, say from x = 1 to x = 3, both products stand and just
            // the addition at the end is done again. A turn of the parent drops both.
            if (!same_bits(above.world_rotation_, t.parent_rotation_seen_)) {
                t.parent_rotation_seen_ = above.world_rotation_;
                t.offset_known_ = false;
                t.turn_known_ = false;
            }
            if (!t.offset_known_) {
                t.world_offset_ = above.world_rotation_ * t.local_position_;
                t.offset_known_ = true;
            }
            if (!t.turn_known_) {
                t.world_rotation_ = above.world_rotation_ * t.local_rotation_;
                t.turn_known_ = true;
            }
            t.world_position_ = above.world_position_ + t.world_offset_;
        }
        t.world_known_ = true;
    }
}

void Transform::moved() {
    if (!world_known_) {
        return;  // nothing below is known either
    }
    thread_local std::vector<Transform*> pending;
    // Entries below base were there before this call and are left alone.
    const std::size_t base = pending.size();
    pending.push_back(this);
    while (pending.size() > base) {
        Transform* at = pending.back();
        pending.pop_back();
        at->world_known_ = false;
        for (SceneObject* child : at->owner_.children_) {
            // A null entry, or a child whose parent() is another object, is passed over. A child
            // not known is skipped with its whole subtree, which cannot hold a known transform.
            if (child != nullptr && child->parent() == &at->owner_ &&
                child->transform_.world_known_) {
                pending.push_back(&child->transform_);
            }
        }
    }
}

void Transform::set_position(Vec3 position) {
    const SceneObject* parent = owner_.parent();
    if (parent == nullptr) {
        set_local_position(position);
        return;
    }
    const Transform& above = parent->transform();
    // Undoes world = parent position + parent rotation * local, so the subtraction comes before
    // the inverse turn. Under an unturned parent at (2, 0, 0), world (5, 0, 0) becomes local (3,
    // 0, 0).
    set_local_position(above.rotation().inverse() * (position - above.position()));
}

void Transform::set_rotation(Quat rotation) {
    const SceneObject* parent = owner_.parent();
    set_local_rotation(parent == nullptr ? rotation
                                         : parent->transform().rotation().inverse() * rotation);
}

}  // namespace sortie::engine
