#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORTIE_POISON_FREE_BLOCKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORTIE_POISON_FREE_BLOCKS 1
#endif
#ifdef SORTIE_POISON_FREE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace sortie::engine {

/// Under the address sanitizer a free block is poisoned whole, link included, so touching a
/// freed component or object inside the pool is reported as the use after free it is.
inline void poison_block([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef SORTIE_POISON_FREE_BLOCKS
    ASAN_POISON_MEMORY_REGION(block, size);
#endif
}
inline void unpoison_block([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef SORTIE_POISON_FREE_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

/// Blocks of up to kLargestPooled bytes in size classes of kGrain, cut from slabs that are never
/// given back until the slabs themselves go.
struct BlockSizes {
    static constexpr std::size_t kGrain = 16;  // the default new alignment
    static constexpr std::size_t kLargestPooled = 512;
    static constexpr std::size_t kClasses = kLargestPooled / kGrain;
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    static constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;

    static constexpr std::size_t class_of(std::size_t size) {
        return (size + kGrain - 1) / kGrain - 1;
    }
    static constexpr std::size_t block_size_of(std::size_t size_class) {
        return (size_class + 1) * kGrain;
    }
};

/// Every slab carved, kept until this goes. Slabs are cut from 2 MiB chunks on a 2 MiB boundary
/// that the kernel is asked to back with huge pages: a big world's components and objects lie
/// scattered over tens of megabytes, and with small pages nearly every step to one of them would
/// also miss the processor's address translation cache. Slabs start on a 64 KiB boundary, so a
/// block of 16, 32 or 64 bytes never straddles two cache lines. Safe to share between threads.
class BlockSlabs {
  public:
    std::byte* carve();

  private:
    struct FreeChunk {
        void operator()(std::byte* chunk) const noexcept;
    };

    std::mutex mutex_;
    std::vector<std::unique_ptr<std::byte, FreeChunk>> chunks_;
    std::byte* next_ = nullptr;
    std::byte* chunk_end_ = nullptr;
};

/// Free blocks by size class, threaded through the blocks themselves. One thread's: it takes no
/// lock, and builds with no code run, so it can live in a `constinit thread_local`. Under the
/// address sanitizer a freed block first waits, poisoned, behind the last kQuarantined blocks
/// freed before it joins its list, so a stale pointer still meets poison after the memory around
/// it has been made and freed again many times.
class BlockLists {
  public:
#ifdef SORTIE_POISON_FREE_BLOCKS
    static constexpr std::size_t kQuarantined = 4096;
#else
    static constexpr std::size_t kQuarantined = 0;
#endif

    /// A block of at least `size` bytes (1 to kLargestPooled); carves another slab when its class
    /// has none free, and then hands that slab's blocks out in address order.
    void* take(std::size_t size, BlockSlabs& slabs) {
        const std::size_t size_class = BlockSizes::class_of(size);
        FreeBlock*& head = heads_[size_class];
        if (head == nullptr) [[unlikely]] {
            refill(size_class, slabs);
        }
        FreeBlock* block = head;
        unpoison_block(block, BlockSizes::block_size_of(size_class));
        head = block->next;
        // The blocks of a list lie wherever they were freed, so the next take would wait on
        // memory for the link it reads; asked for now, it arrives while this block is built.
        if (head != nullptr) {
            prefetch_whole(head, size_class);
        }
        return block;
    }
    /// Takes back a block that `take` gave out for the same size. Without the quarantine it is the
    /// next one handed out; with it, it waits in the ring, and the oldest block there, once the
    /// ring is full, joins its list in its place.
    void give_back(void* block, std::size_t size) noexcept {
        std::size_t size_class = BlockSizes::class_of(size);
#ifdef SORTIE_POISON_FREE_BLOCKS
        poison_block(block, BlockSizes::block_size_of(size_class));
        const Held oldest = std::exchange(quarantine_[quarantine_next_], {block, size_class});
        quarantine_next_ = (quarantine_next_ + 1) % kQuarantined;
        if (oldest.block == nullptr) {
            return;
        }
        block = oldest.block;
        size_class = oldest.size_class;
        unpoison_block(block, sizeof(FreeBlock));
#endif
        FreeBlock*& head = heads_[size_class];
        head = ::new (block) FreeBlock{head};
        poison_block(block, BlockSizes::block_size_of(size_class));
    }

  private:
    static constexpr std::size_t kCacheLine = 64;

    struct FreeBlock {
        FreeBlock* next;
    };

    /// Asks for every cache line of the block: building an object writes them all, and writes
    /// that miss fill the processor's store buffer and stall it.
    static void prefetch_whole(const void* block, std::size_t size_class) {
        const auto* bytes = static_cast<const std::byte*>(block);
        for (std::size_t line = 0; line < BlockSizes::block_size_of(size_class);
             line += kCacheLine) {
            __builtin_prefetch(bytes + line, 1);
        }
    }
#ifdef SORTIE_POISON_FREE_BLOCKS
    struct Held {
        void* block = nullptr;
        std::size_t size_class = 0;
    };
#endif

    void refill(std::size_t size_class, BlockSlabs& slabs);

    std::array<FreeBlock*, BlockSizes::kClasses> heads_{};
#ifdef SORTIE_POISON_FREE_BLOCKS
    /// A ring, the oldest next to leave.
    std::array<Held, kQuarantined> quarantine_{};
    std::size_t quarantine_next_ = 0;
#endif
};

}  // namespace sortie::engine
