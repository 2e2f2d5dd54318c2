#include "platform/engine/world/component_pool.hpp"

#include <new>

#include "platform/engine/world/block_pool.hpp"

namespace sortie::engine {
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

void* ComponentPool::allocate(std::size_t size) {
    if (size == 0 || size > BlockSizes::kLargestPooled) {
        return ::operator new(size);
    }
    return t_free_lists.take(size, slabs());
}

void ComponentPool::release(void* block, std::size_t size) noexcept {
    if (size == 0 || size > BlockSizes::kLargestPooled) {
        ::operator delete(block, size);
        return;
    }
    t_free_lists.give_back(block, size);
}

void ComponentPool::prepare() {
    (void)slabs();
}

}  // namespace sortie::engine
