#include "platform/engine/world/object_world.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace sortie::engine {
namespace {

// Gaps hold no pointers and cost only searches, never a frame, while closing them writes a new
// place into every object after the first gap: in a big world that is a cache miss an object. So
// the end of the frame closes them only once three in four places are gaps.
bool piled_up(std::size_t gaps, std::size_t size) {
    return gaps * 4 >= size * 3;
}

// Process-wide, so no two worlds (a test's second engine, or the fresh one after a reset) issue
// the same ids. Only the main thread makes engines.
std::uint32_t g_last_world_serial = 0;

}  // namespace

ObjectWorld::ObjectWorld() : serial_(++g_last_world_serial) {}

void ObjectWorld::move_under(SceneObject& object, SceneObject* parent) {
    leave_siblings(object, object.parent_);
    object.parent_ = parent;
    SceneObject::join_siblings(parent != nullptr ? parent->children_ : roots_, object);
    object.transform_.moved();
}

void ObjectWorld::close_root_gaps() {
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
    // Components that left their objects go first, while the objects they read in their
    // destructors are still whole. Both lists are taken out first: what a destructor buries waits
    // for the next frame, a component together with the object it may have left.
    std::vector<std::unique_ptr<SceneObject>> freeing;
    freeing.swap(object_graveyard_);
    if (!component_graveyard_.empty()) {
        std::exchange(component_graveyard_, {}).clear();
    }
    // The dead lie scattered over the pool, so freeing asks for the memory of the next ones (the
    // two lines of an object its destructor reads, then its first component) ahead, and the
    // misses overlap instead of queueing. They were buried children first, so each goes before
    // its parent.
    constexpr std::size_t kAhead = 8;
    static_assert(sizeof(SceneObject) > 64);
    for (std::size_t i = 0; i < freeing.size(); ++i) {
        if (i + kAhead < freeing.size()) {
            const auto* ahead = reinterpret_cast<const std::byte*>(freeing[i + kAhead].get());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + kAhead / 2 < freeing.size()) {
            if (const auto items = freeing[i + kAhead / 2]->components_.items(); !items.empty()) {
                __builtin_prefetch(items.front().get());
            }
        }
        // Its slot was emptied when it was buried; the object may go first or after.
        free_object_slots_.push_back(
            {freeing[i]->id_.index, next_generation(freeing[i]->id_.generation)});
        freeing[i].reset();
    }
    freeing.clear();
    if (object_graveyard_.empty()) {
        object_graveyard_.swap(freeing);  // keeps its room for the next frame
    }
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
        SceneObject* parent = resolve(id);
        if (parent == nullptr || parent->destroyed_children_ == 0) {
            return true;
        }
        if (piled_up(parent->destroyed_children_, parent->children_.size())) {
            parent->close_gaps();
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
    // Every live object hangs from a root; listed in reverse of a depth-first walk, each comes
    // after all of its descendants.
    std::vector<SceneObject*> order;
    order.reserve(live_objects_);
    std::vector<SceneObject*> pending;
    for (SceneObject* root : roots_) {
        if (root != nullptr) {
            pending.push_back(root);
        }
    }
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        order.push_back(object);
        for (SceneObject* child : object->children_) {
            if (child != nullptr && child->parent_ == object) {
                pending.push_back(child);
            }
        }
    }
    remains.objects.reserve(order.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        ObjectSlot& slot = object_slots_[(*it)->id_.index];
        if (slot.object.get() == *it) {
            slot.generation = next_generation(slot.generation);
            remains.objects.push_back(std::move(slot.object));
        }
    }
    for (ObjectSlot& slot : object_slots_) {
        if (slot.object) {  // reached no root: cannot happen, but never leaked
            slot.generation = next_generation(slot.generation);
            remains.objects.push_back(std::move(slot.object));
        }
    }
    live_objects_ = 0;
    remains.buried_objects = std::exchange(object_graveyard_, {});
    remains.buried_components = std::exchange(component_graveyard_, {});
    roots_.clear();
    destroyed_roots_ = 0;
    gapped_parents_.clear();
    return remains;
}

void ObjectWorld::Remains::free() {
    std::exchange(buried_components, {}).clear();
    for (auto& object : buried_objects) {
        object.reset();
    }
    buried_objects.clear();
    for (auto& object : objects) {
        object.reset();
    }
    objects.clear();
}

void ObjectWorld::for_each_object(bool include_inactive,
                                  const std::function<bool(SceneObject&)>& visit) const {
    // Without recursion, so a deep chain cannot overflow the stack, and by index into lists that
    // nothing shortens before the end of the frame, so a visitor may make, move and destroy.
    struct Place {
        const std::vector<SceneObject*>* list;
        std::size_t at;
        std::size_t end;
    };
    std::vector<Place> stack;
    stack.push_back({&roots_, 0, roots_.size()});
    while (!stack.empty()) {
        Place& place = stack.back();
        if (place.at >= place.end || place.at >= place.list->size()) {
            stack.pop_back();
            continue;
        }
        SceneObject* object = (*place.list)[place.at++];
        if (object == nullptr || object->destroyed_ || object->template_root_ ||
            (!include_inactive && !object->active_self_)) {
            continue;
        }
        if (!visit(*object)) {
            return;
        }
        if (!object->destroyed_ && !object->children_.empty()) {
            stack.push_back({&object->children_, 0, object->children_.size()});
        }
    }
}

SceneObject* ObjectWorld::find(std::string_view name_or_path) const {
    if (const auto slash = name_or_path.find('/'); slash != std::string_view::npos) {
        const std::string_view root_name = name_or_path.substr(0, slash);
        for (SceneObject* root : roots()) {
            if (root->name_ == root_name && !root->template_root_ && root->active_in_hierarchy()) {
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
