#include "platform/engine/world/component_pool.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORTIE_COMPONENT_POOL_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORTIE_COMPONENT_POOL_OFF 1
#endif

namespace sortie::engine {
#ifndef SORTIE_COMPONENT_POOL_OFF
namespace {

constexpr std::size_t kGrain = 16;  // the default new alignment
constexpr std::size_t kLargestPooled = 512;
constexpr std::size_t kClasses = kLargestPooled / kGrain;
constexpr std::size_t kSlabBytes = 64 * 1024;

std::size_t class_of(std::size_t size) {
    return (size + kGrain - 1) / kGrain - 1;
}

/// Free blocks are threaded through the blocks themselves.
struct FreeBlock {
    FreeBlock* next;
};

/// Every slab the process carves, kept to the end. Slabs are cut from 2 MiB chunks on a 2 MiB
/// boundary that the kernel is asked to back with huge pages: a big world's components and
/// objects lie scattered over tens of megabytes, and with small pages nearly every step to one of
/// them would also miss the processor's address translation cache. The lock is taken only to carve
/// another. Slabs start on a 64 KiB boundary, so a block of 16, 32 or 64 bytes never straddles two
/// cache lines.
class Slabs {
  public:
    std::byte* carve() {
        const std::lock_guard lock(mutex_);
        if (next_ == chunk_end_) {
            take_chunk();
        }
        std::byte* slab = next_;
        next_ += kSlabBytes;
        return slab;
    }

  private:
    static constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;
    static_assert(kChunkBytes % kSlabBytes == 0);

    struct FreeChunk {
        void operator()(std::byte* chunk) const noexcept {
            ::operator delete (chunk, std::align_val_t{kChunkBytes});
        }
    };

    void take_chunk() {
        std::unique_ptr<std::byte, FreeChunk> chunk(
            static_cast<std::byte*>(::operator new (kChunkBytes, std::align_val_t{kChunkBytes})));
#ifdef __linux__
        // Only advice: without huge pages the pool works the same, a big world just steps slower.
        (void)madvise(chunk.get(), kChunkBytes, MADV_HUGEPAGE);
#endif
        chunks_.push_back(std::move(chunk));
        next_ = chunks_.back().get();
        chunk_end_ = next_ + kChunkBytes;
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::byte, FreeChunk>> chunks_;
    std::byte* next_ = nullptr;
    std::byte* chunk_end_ = nullptr;
};

Slabs& slabs() {
    static Slabs instance;
    return instance;
}

/// Each thread hands out and takes back blocks on its own lists, so the main thread's steady
/// making and freeing takes no lock. A block freed on another thread joins that thread's lists;
/// what a thread's lists hold when it ends stays in the slabs, unused, to the end of the process.
struct FreeLists {
    std::array<FreeBlock*, kClasses> heads;
};
constinit thread_local FreeLists t_free_lists{};

void* take_block(std::size_t size) {
    const std::size_t size_class = class_of(size);
    FreeBlock*& head = t_free_lists.heads[size_class];
    if (head == nullptr) {
        const std::size_t block_size = (size_class + 1) * kGrain;
        std::byte* slab = slabs().carve();
        // Threaded back to front, so blocks are handed out in address order.
        for (std::size_t offset = kSlabBytes - kSlabBytes % block_size; offset >= block_size;) {
            offset -= block_size;
            head = ::new (slab + offset) FreeBlock{head};
        }
    }
    FreeBlock* block = head;
    head = block->next;
    return block;
}

void give_back(void* block, std::size_t size) noexcept {
    FreeBlock*& head = t_free_lists.heads[class_of(size)];
    head = ::new (block) FreeBlock{head};
}

}  // namespace
#endif

void* ComponentPool::allocate(std::size_t size) {
#ifdef SORTIE_COMPONENT_POOL_OFF
    return ::operator new(size);
#else
    if (size == 0 || size > kLargestPooled) {
        return ::operator new(size);
    }
    return take_block(size);
#endif
}

void ComponentPool::release(void* block, std::size_t size) noexcept {
#ifdef SORTIE_COMPONENT_POOL_OFF
    ::operator delete(block, size);
#else
    if (size == 0 || size > kLargestPooled) {
        ::operator delete(block, size);
        return;
    }
    give_back(block, size);
#endif
}

void ComponentPool::prepare() {
#ifndef SORTIE_COMPONENT_POOL_OFF
    (void)slabs();
#endif
}

}  // namespace sortie::engine
