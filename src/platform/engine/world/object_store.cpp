#include "platform/engine/world/object_store.hpp"

#include <type_traits>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sortie::engine {

static_assert(std::is_trivially_destructible_v<ObjectSlot>);

namespace {
constexpr std::size_t kHugePage = BlockSizes::kChunkBytes;
constexpr std::size_t kPage = 4096;
}  // namespace

std::uint32_t ObjectStore::grow() {
    if (size_ == capacity_) {
        const std::size_t slots = kFirstChunkSlots << places_.size();
        places_.reserve(places_.size() + 1);
        places_.push_back(memory_->add_chunk(slots));
        capacity_ += slots;
    }
    const auto index = static_cast<std::uint32_t>(size_);
    ObjectSlot* slot = ::new (&at(index)) ObjectSlot;
    poison_block(slot->room, sizeof(slot->room));
    ++size_;
    return index;
}

std::size_t ObjectStore::Memory::alignment_of(std::size_t bytes) {
    return bytes >= kHugePage ? kHugePage : kPage;
}

ObjectSlot* ObjectStore::Memory::add_chunk(std::size_t slots) {
    const std::size_t bytes = slots * sizeof(ObjectSlot);
    chunks_.reserve(chunks_.size() + 1);
    auto* first =
        static_cast<ObjectSlot*>(::operator new (bytes, std::align_val_t{alignment_of(bytes)}));
    chunks_.push_back({first, bytes});
#ifdef __linux__
    // Only advice, as for the component pool's chunks: a big world's objects lie scattered over
    // tens of megabytes, and huge pages spare most steps to them an address translation miss.
    // Smaller chunks, all a small game uses, stay on small pages, which cost only what is used.
    if (bytes >= kHugePage) {
        (void)madvise(first, bytes, MADV_HUGEPAGE);
    }
#endif
    return first;
}

ObjectStore::Memory::~Memory() {
    for (const Chunk& chunk : chunks_) {
        unpoison_block(chunk.first, chunk.bytes);
        ::operator delete (chunk.first, std::align_val_t{alignment_of(chunk.bytes)});
    }
}

}  // namespace sortie::engine
