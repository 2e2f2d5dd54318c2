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

class Pools {
  public:
    void* allocate(std::size_t size) {
        const std::size_t size_class = class_of(size);
        const std::lock_guard lock(mutex_);
        SizeClass& pool = classes_[size_class];
        if (pool.free == nullptr) {
            grow(pool, (size_class + 1) * kGrain);
        }
        FreeBlock* block = pool.free;
        pool.free = block->next;
        return block;
    }

    void release(void* block, std::size_t size) noexcept {
        const std::lock_guard lock(mutex_);
        SizeClass& pool = classes_[class_of(size)];
        pool.free = ::new (block) FreeBlock{pool.free};
    }

  private:
    struct SizeClass {
        FreeBlock* free = nullptr;
    };

    void grow(SizeClass& pool, std::size_t block_size) {
        auto& slab = slabs_.emplace_back(std::make_unique<std::byte[]>(kSlabBytes));
        // Threaded back to front, so blocks are handed out in address order.
        for (std::size_t offset = kSlabBytes - kSlabBytes % block_size; offset >= block_size;) {
            offset -= block_size;
            pool.free = ::new (slab.get() + offset) FreeBlock{pool.free};
        }
    }

    std::mutex mutex_;
    std::array<SizeClass, kClasses> classes_{};
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
};

Pools& pools() {
    static Pools instance;
    return instance;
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
    return pools().allocate(size);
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
    pools().release(block, size);
#endif
}

void ComponentPool::prepare() {
#ifndef SORTIE_COMPONENT_POOL_OFF
    (void)pools();
#endif
}

}  // namespace sortie::engine
