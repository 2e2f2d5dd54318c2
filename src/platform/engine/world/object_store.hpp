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

/// The slots of one world, in chunks that are never given back until the world goes. Each chunk
/// holds twice the slots of the one before, so a small world costs little and a big one few
/// chunks. A slot's place is worked out from its number and one look at a short table, never read
/// from memory that the object's own trip would have to wait for.
class ObjectStore {
  public:
    static constexpr unsigned kFirstChunkShift = 8;
    static constexpr std::size_t kFirstChunkSlots = std::size_t{1} << kFirstChunkShift;
    static_assert(sizeof(void*) != 8 || sizeof(ObjectSlot) == 256,
                  "an object and its generation fill four cache lines exactly");

    ObjectStore() = default;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    [[nodiscard]] std::size_t size() const { return size_; }
    /// Precondition: `index < size()`.
    [[nodiscard]] ObjectSlot& at(std::uint32_t index) const {
        // Chunk c starts at slot kFirstChunkSlots * (2^c - 1): past the first chunk's size, the
        // top bit of the number names the chunk and the bits below it the place there.
        const std::uint64_t shifted = std::uint64_t{index} + kFirstChunkSlots;
        const auto top = static_cast<unsigned>(63 - __builtin_clzll(shifted));
        return places_[top - kFirstChunkShift][shifted ^ (std::uint64_t{1} << top)];
    }
    /// A slot never used before, at the end; its room is poisoned under the address sanitizer.
    [[nodiscard]] std::uint32_t grow();

    /// The chunks themselves, which what teardown gives up on keeps so its objects stay whole.
    class Memory {
      public:
        Memory() = default;
        Memory(const Memory&) = delete;
        Memory& operator=(const Memory&) = delete;
        ~Memory();
        /// Room for `slots` slots, never moved.
        ObjectSlot* add_chunk(std::size_t slots);

      private:
        struct Chunk {
            ObjectSlot* first;
            std::size_t bytes;
        };
        static std::size_t alignment_of(std::size_t bytes);

        std::vector<Chunk> chunks_;
    };
    [[nodiscard]] std::shared_ptr<Memory> memory() const { return memory_; }

  private:
    std::shared_ptr<Memory> memory_ = std::make_shared<Memory>();
    std::vector<ObjectSlot*> places_;  ///< Each chunk's first slot, for the lookup.
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace sortie::engine
