#pragma once

#include <cstddef>

namespace sortie::engine {

/// Storage for components and scene objects, by size class. Components made together sit side by
/// side, so a frame steps through memory in order instead of hopping between allocations spread
/// over the heap. A freed block is reused by the next one of its size class. Under the address
/// sanitizer free blocks are poisoned and held back a while before reuse, so a stale pointer into
/// a freed component is still caught after more are made.
class ComponentPool {
  public:
    static void* allocate(std::size_t size);
    static void release(void* block, std::size_t size) noexcept;
    /// Touches the pool so that it outlives whatever is built after it (the running engine).
    static void prepare();
};

}  // namespace sortie::engine
