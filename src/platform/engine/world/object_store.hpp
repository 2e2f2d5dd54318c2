#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/world/block_pool.hpp"

namespace sortie::engine {

/// Room for one scene object at a place fixed by its slot number, with the generation a live
/// handle to it carries in the same cache line. The generation is 0 while no live object is there.
/// The room lasts as long as the world, so checking a handle never reads freed memory, and
/// resolving one reads the object's first line too.
struct alignas(64) ObjectSlot {
    std::uint32_t generation = 0;
    alignas(SceneObject) std::byte room[sizeof(SceneObject)];

    [[nodiscard]] SceneObject* object() {
        return std::launder(reinterpret_cast<SceneObject*>(room));
    }
};

namespace detail {
/// The most slots, a power of two so a slot number splits with shifts, that fit in `bytes`.
constexpr std::size_t slots_fitting(std::size_t bytes, std::size_t slot_bytes) {
    std::size_t slots = 1;
    while (slots * 2 * slot_bytes <= bytes) {
        slots *= 2;
    }
    return slots;
}
}  // namespace detail

/// The slots of one world, in chunks that are never given back until the world goes. A slot's
/// place is found from its number with one look at a short table, never through a pointer kept in
/// memory that the object's own miss would have to wait for.
class ObjectStore {
  public:
    static constexpr std::size_t kChunkBytes = BlockSizes::kChunkBytes;
    static constexpr std::size_t kSlotsPerChunk =
        detail::slots_fitting(kChunkBytes, sizeof(ObjectSlot));
    static_assert(sizeof(void*) != 8 || sizeof(ObjectSlot) == 256,
                  "an object and its generation fill four cache lines exactly");

    ObjectStore() = default;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    [[nodiscard]] std::size_t size() const { return size_; }
    /// Precondition: `index < size()`.
    [[nodiscard]] ObjectSlot& at(std::uint32_t index) const {
        return places_[index / kSlotsPerChunk][index % kSlotsPerChunk];
    }
    /// A slot never used before, at the end; its room is poisoned under the address sanitizer.
    [[nodiscard]] std::uint32_t grow();

    /// The chunks themselves, which what teardown gives up on keeps so its objects stay whole.
    struct Memory {
        struct FreeChunk {
            void operator()(ObjectSlot* chunk) const noexcept;
        };
        std::vector<std::unique_ptr<ObjectSlot[], FreeChunk>> chunks;
    };
    [[nodiscard]] std::shared_ptr<Memory> memory() const { return memory_; }

  private:
    std::shared_ptr<Memory> memory_ = std::make_shared<Memory>();
    std::vector<ObjectSlot*> places_;  ///< Each chunk's first slot, for the lookup.
    std::size_t size_ = 0;
};

}  // namespace sortie::engine
