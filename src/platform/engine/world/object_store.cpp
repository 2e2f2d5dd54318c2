#include "platform/engine/world/object_store.hpp"

#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sortie::engine {

static_assert(std::is_trivially_destructible_v<ObjectSlot>);
static_assert(ObjectStore::kSlotsPerChunk * sizeof(ObjectSlot) <= ObjectStore::kChunkBytes);

std::uint32_t ObjectStore::grow() {
    if (size_ == places_.size() * kSlotsPerChunk) {
        std::unique_ptr<ObjectSlot[], Memory::FreeChunk> owned(
            static_cast<ObjectSlot*>(::operator new (kChunkBytes, std::align_val_t{kChunkBytes})));
        ObjectSlot* chunk = owned.get();
        memory_->chunks.push_back(std::move(owned));
#ifdef __linux__
        // As the component pool's chunks: a big world's objects lie scattered over tens of
        // megabytes, and huge pages spare most steps to them an address translation miss. The
        // first chunk, all a small game uses, stays on small pages, which cost only what is used.
        (void)madvise(chunk, kChunkBytes, places_.empty() ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
#endif
        places_.push_back(chunk);
    }
    const auto index = static_cast<std::uint32_t>(size_);
    ObjectSlot* slot = ::new (&places_[size_ / kSlotsPerChunk][size_ % kSlotsPerChunk]) ObjectSlot;
    poison_block(slot->room, sizeof(slot->room));
    ++size_;
    return index;
}

void ObjectStore::Memory::FreeChunk::operator()(ObjectSlot* chunk) const noexcept {
    unpoison_block(chunk, kChunkBytes);
    ::operator delete (chunk, std::align_val_t{kChunkBytes});
}

}  // namespace sortie::engine
