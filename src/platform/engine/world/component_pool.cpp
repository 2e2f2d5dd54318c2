#include "platform/engine/world/component_pool.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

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

/// Every slab the process carves, kept to the end. The lock is taken only to carve another.
class Slabs {
  public:
    std::byte* carve() {
        const std::lock_guard lock(mutex_);
        return slabs_.emplace_back(std::make_unique_for_overwrite<Slab>())->bytes;
    }

  private:
    // Slabs start on a cache line, so a block of 16, 32 or 64 bytes never straddles two.
    struct alignas(64) Slab {
        std::byte bytes[kSlabBytes];
    };

    std::mutex mutex_;
    std::vector<std::unique_ptr<Slab>> slabs_;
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
