#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::engine {

/// Who lives in the world: the id slots of objects and components, the scene's roots, the
/// searches over them, and the memory of what was destroyed until the end of the frame frees it.
/// It knows nothing of the frame or the lifecycle; the engine decides when things are made and
/// destroyed and tells the world.
class ObjectWorld {
  public:
    ObjectWorld();
    ObjectWorld(const ObjectWorld&) = delete;
    ObjectWorld& operator=(const ObjectWorld&) = delete;

    // Making and destroying are inline: churn calls them for every object, from the engine's file.

    /// A free id for an object about to be made.
    [[nodiscard]] ObjectId reserve_object_slot() {
        if (!free_object_slots_.empty()) {
            const FreeSlot free = free_object_slots_.back();
            free_object_slots_.pop_back();
            // Settling writes the slot through its owner, which reads it first; freed slots lie
            // scattered, so the next one is asked for now and is there when the next object comes.
            if (!free_object_slots_.empty()) {
                __builtin_prefetch(&object_slots_[free_object_slots_.back().index], 1);
            }
            return {free.index, free.generation, serial_};
        }
        object_slots_.push_back({});
        return {static_cast<std::uint32_t>(object_slots_.size() - 1),
                object_slots_.back().generation, serial_};
    }
    /// Takes the object made for a reserved id and puts it last under `parent` (or the roots).
    SceneObject& settle(std::unique_ptr<SceneObject> object, SceneObject* parent) {
        SceneObject& settled = *object;
        object_slots_[settled.id_.index].object = std::move(object);
        ++live_objects_;
        if (parent != nullptr) {
            settled.parent_ = parent;
            SceneObject::join_siblings(parent->children_, settled);
        } else {
            SceneObject::join_siblings(roots_, settled);
        }
        return settled;
    }
    [[nodiscard]] ComponentId register_component(Component& component) {
        if (!free_component_slots_.empty()) {
            const FreeSlot free = free_component_slots_.back();
            free_component_slots_.pop_back();
            component_slots_[free.index] = {&component, free.generation};
            return {free.index, free.generation, serial_};
        }
        component_slots_.push_back({&component, 1});
        return {static_cast<std::uint32_t>(component_slots_.size() - 1), 1, serial_};
    }

    /// This world's own number: ids carry it, so none resolves in another world.
    [[nodiscard]] std::uint32_t serial() const { return serial_; }

    /// nullptr for a null or stale id, or one another world issued.
    [[nodiscard]] SceneObject* resolve(ObjectId id) const {
        if (id.is_null() || id.world != serial_ || id.index >= object_slots_.size()) {
            return nullptr;
        }
        const ObjectSlot& slot = object_slots_[id.index];
        return slot.generation == id.generation ? slot.object.get() : nullptr;
    }
    [[nodiscard]] Component* resolve(ComponentId id) const {
        if (id.is_null() || id.world != serial_ || id.index >= component_slots_.size()) {
            return nullptr;
        }
        const ComponentSlot& slot = component_slots_[id.index];
        return slot.generation == id.generation ? slot.component : nullptr;
    }

    /// The object's id goes stale now; its memory lasts to the end of the frame.
    void bury(SceneObject& object) {
        ObjectSlot& slot = object_slots_[object.id_.index];
        slot.generation = next_generation(object.id_.generation);
        object_graveyard_.push_back(std::move(slot.object));
        --live_objects_;
    }
    /// The component's id goes stale now; its slot is reused after the end of the frame.
    void release(Component& component) {
        // The slot holds the generation the id carries, so it is written whole without being read:
        // in a big world, reading it first is a trip to memory that each destroy waits for.
        const FreeSlot freed{component.id_.index, next_generation(component.id_.generation)};
        component_slots_[freed.index] = {nullptr, freed.generation};
        freed_component_slots_.push_back(freed);
    }
    /// Memory of a component that left its object; freed at the end of the frame.
    void bury(std::unique_ptr<Component> component) {
        component_graveyard_.push_back(std::move(component));
    }

    /// Asks for the object's place among its siblings ahead of leave_siblings, so the trip to
    /// memory overlaps the work of destroying it.
    void prefetch_siblings_place(const SceneObject& object, const SceneObject* parent) const {
        const std::vector<SceneObject*>& list = parent != nullptr ? parent->children_ : roots_;
        if (object.sibling_index_ < list.size()) {
            __builtin_prefetch(&list[object.sibling_index_], 1);
        }
    }
    /// A destroyed object leaves a gap among its siblings, closed once gaps pile up.
    void leave_siblings(SceneObject& object, SceneObject* parent) {
        // No list ever points at what the end of the frame frees.
        if (parent != nullptr) {
            if (SceneObject::leave_gap(parent->children_, object) &&
                parent->destroyed_children_++ == 0) {
                gapped_parents_.push_back(parent->id_);
            }
        } else if (SceneObject::leave_gap(roots_, object)) {
            ++destroyed_roots_;
        }
    }
    /// Moves a live object to the end of `parent`'s children (or the roots), leaving a gap where
    /// it was, so the order of those left behind stands and a loop over them goes on safely.
    void move_under(SceneObject& object, SceneObject* parent);

    [[nodiscard]] SiblingView roots() const { return SiblingView(roots_); }
    [[nodiscard]] std::size_t object_count() const { return live_objects_; }

    // Searches: active objects only, templates never, in scene order.
    void for_each_object(bool include_inactive,
                         const std::function<bool(SceneObject&)>& visit) const;
    [[nodiscard]] SceneObject* find(std::string_view name_or_path) const;
    [[nodiscard]] SceneObject* find_with_tag(std::string_view tag) const;
    [[nodiscard]] std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;

    /// End of the frame: closes piled-up gaps, frees what was destroyed and recycles its slots.
    /// Gaps may wait for many frames before they pile up; only a frame that destroyed something
    /// pays for freeing.
    void reclaim() {
        if (has_reclaim_work()) {
            reclaim_now();
        }
    }
    [[nodiscard]] bool has_reclaim_work() const {
        return destroyed_roots_ > 0 || !gapped_parents_.empty() || !object_graveyard_.empty() ||
               !component_graveyard_.empty() || !freed_component_slots_.empty();
    }

    /// What teardown takes out of the world in one round: every id is stale before any of it is
    /// freed, so a destructor that follows a handle finds nothing. Freed in member order, and the
    /// objects children first, so a destructor still finds its object and every ancestor whole.
    struct Remains {
        std::vector<std::unique_ptr<Component>> buried_components;
        std::vector<std::unique_ptr<SceneObject>> buried_objects;
        std::vector<std::unique_ptr<SceneObject>> objects;
        [[nodiscard]] bool empty() const {
            return objects.empty() && buried_objects.empty() && buried_components.empty();
        }
        /// Frees in the order above, each list front to back.
        void free();
    };
    [[nodiscard]] Remains take_everything();

  private:
    static std::uint32_t next_generation(std::uint32_t generation) {
        // Zero means "never set", so a wrapped counter skips it.
        return generation == UINT32_MAX ? 1 : generation + 1;
    }

    struct ObjectSlot {
        std::unique_ptr<SceneObject> object;
        std::uint32_t generation = 1;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        std::uint32_t generation = 1;
    };
    /// A slot to reuse, with the generation it holds, so reusing it writes without reading.
    struct FreeSlot {
        std::uint32_t index;
        std::uint32_t generation;
    };

    void close_root_gaps();
    void reclaim_now();
    void close_piled_up_child_gaps();

    std::vector<ObjectSlot> object_slots_;
    std::vector<FreeSlot> free_object_slots_;
    std::vector<ComponentSlot> component_slots_;
    std::vector<FreeSlot> free_component_slots_;
    std::vector<FreeSlot> freed_component_slots_;  ///< Reusable after this frame's reclaim.
    std::uint32_t serial_;
    std::vector<SceneObject*> roots_;
    /// Gaps in `roots_` that destroyed or moved roots left.
    std::size_t destroyed_roots_ = 0;
    /// Objects a child was destroyed under this frame, for the end-of-frame compaction.
    std::vector<ObjectId> gapped_parents_;
    std::size_t live_objects_ = 0;
    std::vector<std::unique_ptr<SceneObject>> object_graveyard_;
    std::vector<std::unique_ptr<Component>> component_graveyard_;
};

}  // namespace sortie::engine
