#include "platform/engine/world/object_world.hpp"

#include <utility>

namespace sortie::engine {
namespace {

// Gaps hold no pointers and cost only searches, never a frame, while closing them writes a new
// place into every object after the first gap: in a big world that is a cache miss an object. So
// the end of the frame closes them only once three in four places are gaps (a list asked for
// closes its own at once).
bool piled_up(std::size_t gaps, std::size_t size) {
    return gaps * 4 >= size * 3;
}

}  // namespace

void ObjectWorld::move_under(SceneObject& object, SceneObject* parent) {
    // Out of the old list without a gap: moving keeps the scene order of those left behind.
    if (object.parent_ != nullptr) {
        (void)object.parent_->children();
        SceneObject::leave_gap(object.parent_->children_, object);
        SceneObject::close_gaps(object.parent_->children_);
    } else {
        (void)roots();
        SceneObject::leave_gap(roots_, object);
        SceneObject::close_gaps(roots_);
    }
    object.parent_ = parent;
    SceneObject::join_siblings(parent != nullptr ? parent->children_ : roots_, object);
}

void ObjectWorld::close_root_gaps() const {
    SceneObject::close_gaps(roots_);
    destroyed_roots_ = 0;
}

void ObjectWorld::reclaim_now() {
    if (destroyed_roots_ > 0 && piled_up(destroyed_roots_, roots_.size())) {
        close_root_gaps();
    }
    if (!gapped_parents_.empty()) {
        close_piled_up_child_gaps();
    }
    if (object_graveyard_.empty() && component_graveyard_.empty() &&
        freed_component_slots_.empty()) {
        return;
    }
    // Taken out first: a destructor that buries something leaves it for the next frame.
    std::vector<std::unique_ptr<SceneObject>> freeing;
    freeing.swap(object_graveyard_);
    for (const auto& object : freeing) {
        free_object_slots_.push_back(object->id_.index);
    }
    // The dead lie scattered over the pool, so freeing asks for the memory of the next ones (an
    // object, then its first component) ahead, and the misses overlap instead of queueing.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < freeing.size(); ++i) {
        if (i + kAhead < freeing.size()) {
            __builtin_prefetch(freeing[i + kAhead].get());
        }
        if (i + kAhead / 2 < freeing.size()) {
            if (const auto items = freeing[i + kAhead / 2]->components_.items(); !items.empty()) {
                __builtin_prefetch(items.front().get());
            }
        }
        freeing[i].reset();
    }
    freeing.clear();
    if (object_graveyard_.empty()) {
        object_graveyard_.swap(freeing);  // keeps its room for the next frame
    }
    component_graveyard_.clear();
    if (free_component_slots_.empty()) {
        free_component_slots_.swap(freed_component_slots_);  // as steady churn leaves it
    } else {
        free_component_slots_.insert(free_component_slots_.end(), freed_component_slots_.begin(),
                                     freed_component_slots_.end());
        freed_component_slots_.clear();
    }
}

void ObjectWorld::close_piled_up_child_gaps() {
    std::erase_if(gapped_parents_, [&](ObjectId id) {
        const SceneObject* parent = resolve(id);
        if (parent == nullptr || parent->destroyed_children_ == 0) {
            return true;
        }
        if (piled_up(parent->destroyed_children_, parent->children_.size())) {
            (void)parent->children();
            return true;
        }
        return false;
    });
}

ObjectWorld::Remains ObjectWorld::take_everything() {
    Remains remains;
    for (ComponentSlot& slot : component_slots_) {
        if (slot.component != nullptr) {
            slot.component = nullptr;
            slot.generation = next_generation(slot.generation);
        }
    }
    for (ObjectSlot& slot : object_slots_) {
        if (slot.object) {
            slot.generation = next_generation(slot.generation);
            remains.objects.push_back(std::move(slot.object));
        }
    }
    remains.buried_objects = std::exchange(object_graveyard_, {});
    remains.buried_components = std::exchange(component_graveyard_, {});
    roots_.clear();
    destroyed_roots_ = 0;
    gapped_parents_.clear();
    return remains;
}

void ObjectWorld::for_each_object(bool include_inactive,
                                  const std::function<bool(SceneObject&)>& visit) const {
    std::function<bool(SceneObject&)> walk = [&](SceneObject& object) {
        if (object.destroyed_ || (!include_inactive && !object.active_self_)) {
            return true;
        }
        if (!visit(object)) {
            return false;
        }
        for (std::size_t i = 0; i < object.children_.size(); ++i) {
            if (SceneObject* child = object.children_[i]; child != nullptr && !walk(*child)) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i] == nullptr || roots_[i]->template_root_) {
            continue;
        }
        SceneObject& root = *roots_[i];
        if (!walk(root)) {
            return;
        }
    }
}

SceneObject* ObjectWorld::find(std::string_view name_or_path) const {
    if (const auto slash = name_or_path.find('/'); slash != std::string_view::npos) {
        const std::string_view root_name = name_or_path.substr(0, slash);
        for (SceneObject* root : roots()) {
            if (!root->destroyed_ && root->name_ == root_name && !root->template_root_ &&
                root->active_in_hierarchy()) {
                SceneObject* found = root->find_child(name_or_path.substr(slash + 1));
                if (found != nullptr && found->active_in_hierarchy()) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    SceneObject* found = nullptr;
    for_each_object(false, [&](SceneObject& object) {
        if (object.name_ == name_or_path) {
            found = &object;
        }
        return found == nullptr;
    });
    return found;
}

SceneObject* ObjectWorld::find_with_tag(std::string_view tag) const {
    SceneObject* found = nullptr;
    for_each_object(false, [&](SceneObject& object) {
        if (object.compare_tag(tag)) {
            found = &object;
        }
        return found == nullptr;
    });
    return found;
}

std::vector<SceneObject*> ObjectWorld::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    for_each_object(false, [&](SceneObject& object) {
        if (object.compare_tag(tag)) {
            found.push_back(&object);
        }
        return true;
    });
    return found;
}

}  // namespace sortie::engine
