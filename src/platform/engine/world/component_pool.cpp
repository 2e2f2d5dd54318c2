#include "platform/engine/world/component_pool.hpp"

#include <new>

#include "platform/engine/world/block_pool.hpp"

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

BlockSlabs& slabs() {
    static BlockSlabs instance;
    return instance;
}

/// Each thread hands out and takes back blocks on its own lists, so the main thread's steady
/// making and freeing takes no lock. A block freed on another thread joins that thread's lists;
/// what a thread's lists hold when it ends stays in the slabs, unused, to the end of the process.
constinit thread_local BlockLists t_free_lists{};

}  // namespace
#endif

void* ComponentPool::allocate(std::size_t size) {
#ifdef SORTIE_COMPONENT_POOL_OFF
    return ::operator new(size);
#else
    if (size == 0 || size > BlockSizes::kLargestPooled) {
        return ::operator new(size);
    }
    return t_free_lists.take(size, slabs());
#endif
}

void ComponentPool::release(void* block, std::size_t size) noexcept {
#ifdef SORTIE_COMPONENT_POOL_OFF
    ::operator delete(block, size);
#else
    if (size == 0 || size > BlockSizes::kLargestPooled) {
        ::operator delete(block, size);
        return;
    }
    t_free_lists.give_back(block, size);
#endif
}

void ComponentPool::prepare() {
#ifndef SORTIE_COMPONENT_POOL_OFF
    (void)slabs();
#endif
}

}  // namespace sortie::engine
