#include "platform/engine/world/block_pool.hpp"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sortie::engine {

static_assert(BlockSizes::kChunkBytes % BlockSizes::kSlabBytes == 0);

std::byte* BlockSlabs::carve() {
    const std::lock_guard lock(mutex_);
    if (next_ == chunk_end_) {
        std::unique_ptr<std::byte, FreeChunk> chunk(static_cast<std::byte*>(
            ::operator new (BlockSizes::kChunkBytes, std::align_val_t{BlockSizes::kChunkBytes})));
#ifdef __linux__
        // Only advice: without huge pages the pool works the same, a big world just steps slower.
        // A huge page is zeroed whole when first touched, so the first chunk, all a small game
        // ever uses, stays on small pages that cost only what is carved.
        (void)madvise(chunk.get(), BlockSizes::kChunkBytes,
                      chunks_.empty() ? MADV_NOHUGEPAGE : MADV_HUGEPAGE);
#endif
        chunks_.push_back(std::move(chunk));
        next_ = chunks_.back().get();
        chunk_end_ = next_ + BlockSizes::kChunkBytes;
    }
    std::byte* slab = next_;
    next_ += BlockSizes::kSlabBytes;
    return slab;
}

void BlockSlabs::FreeChunk::operator()(std::byte* chunk) const noexcept {
    unpoison_block(chunk, BlockSizes::kChunkBytes);
    ::operator delete (chunk, std::align_val_t{BlockSizes::kChunkBytes});
}

void BlockLists::refill(std::size_t size_class, BlockSlabs& slabs) {
    const std::size_t block_size = BlockSizes::block_size_of(size_class);
    std::byte* slab = slabs.carve();
    FreeBlock*& head = heads_[size_class];
    // Threaded back to front, so blocks are handed out in address order.
    for (std::size_t offset = BlockSizes::kSlabBytes - BlockSizes::kSlabBytes % block_size;
         offset >= block_size;) {
        offset -= block_size;
        head = ::new (slab + offset) FreeBlock{head};
        poison_block(slab + offset, block_size);
    }
}

}  // namespace sortie::engine
