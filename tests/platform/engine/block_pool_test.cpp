#include "platform/engine/world/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace sortie::engine {
namespace {

std::uintptr_t address(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block);
}

/// Frees as many blocks of another size as the quarantine holds, so every block freed before
/// has joined its list (nothing, where nothing is held back).
void flush_quarantine(BlockLists& lists, BlockSlabs& slabs) {
    std::vector<void*> fillers;
    for (std::size_t i = 0; i < BlockLists::kQuarantined; ++i) {
        fillers.push_back(lists.take(BlockSizes::kLargestPooled, slabs));
    }
    for (void* filler : fillers) {
        lists.give_back(filler, BlockSizes::kLargestPooled);
    }
}

// Three slabs' worth of every size class: blocks are aligned, small ones keep to one cache line,
// none overlaps another, and every byte of each can be written without touching a neighbour.
TEST(BlockPool, EverySizeClassGivesAlignedBlocksThatNeverOverlap) {
    BlockSlabs slabs;
    BlockLists lists;
    for (std::size_t size_class = 0; size_class < BlockSizes::kClasses; ++size_class) {
        const std::size_t size = BlockSizes::block_size_of(size_class);
        const std::size_t count = 3 * (BlockSizes::kSlabBytes / size);
        std::vector<std::pair<std::uintptr_t, std::byte*>> blocks;
        for (std::size_t i = 0; i < count; ++i) {
            auto* block =
                static_cast<std::byte*>(lists.take(size - (i % BlockSizes::kGrain), slabs));
            ASSERT_EQ(address(block) % BlockSizes::kGrain, 0U) << size;
            if (size <= 64 && 64 % size == 0) {
                ASSERT_EQ(address(block) / 64, (address(block) + size - 1) / 64) << size;
            }
            std::memset(block, static_cast<int>(i % 251), size);
            blocks.emplace_back(address(block), block);
        }
        std::sort(blocks.begin(), blocks.end());
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
            ASSERT_LE(blocks[i].first + size, blocks[i + 1].first) << size;
        }
        for (const auto& [at, block] : blocks) {
            lists.give_back(block, size);
        }
    }
}

TEST(BlockPool, HandsOutAFreshSlabInAddressOrderAndReusesTheLastFreedFirst) {
    BlockSlabs slabs;
    BlockLists lists;
    std::vector<void*> taken;
    for (int i = 0; i < 100; ++i) {
        taken.push_back(lists.take(64, slabs));
    }
    for (std::size_t i = 1; i < taken.size(); ++i) {
        EXPECT_EQ(address(taken[i]), address(taken[i - 1]) + 64);
    }
    EXPECT_EQ(address(taken.front()) % BlockSizes::kSlabBytes, 0U);
    lists.give_back(taken[40], 64);
    lists.give_back(taken[7], 64);
    flush_quarantine(lists, slabs);
    EXPECT_EQ(lists.take(64, slabs), taken[7]);
    EXPECT_EQ(lists.take(64, slabs), taken[40]);
    EXPECT_EQ(address(lists.take(64, slabs)), address(taken.back()) + 64);
}

// Slabs are cut from 2 MiB chunks: consecutive within one, and a new chunk once one is used up.
TEST(BlockPool, SlabsComeFromAlignedChunks) {
    BlockSlabs slabs;
    constexpr std::size_t kPerChunk = BlockSizes::kChunkBytes / BlockSizes::kSlabBytes;
    std::vector<std::byte*> carved;
    for (std::size_t i = 0; i < 2 * kPerChunk + 1; ++i) {
        carved.push_back(slabs.carve());
    }
    for (std::size_t i = 0; i < carved.size(); ++i) {
        EXPECT_EQ(address(carved[i]) % BlockSizes::kSlabBytes, 0U);
        if (i % kPerChunk == 0) {
            EXPECT_EQ(address(carved[i]) % BlockSizes::kChunkBytes, 0U) << i;
        } else {
            EXPECT_EQ(carved[i], carved[i - 1] + BlockSizes::kSlabBytes) << i;
        }
    }
    // Every byte of every slab is ours to write.
    for (std::byte* slab : carved) {
        std::memset(slab, 0x5A, BlockSizes::kSlabBytes);
    }
}

#ifdef SORTIE_POISON_FREE_BLOCKS
// Under the address sanitizer a free block, link and all, is poisoned until it is handed out, so
// touching a freed component inside the pool is reported.
TEST(BlockPool, FreeBlocksArePoisonedUntilHandedOut) {
    BlockSlabs slabs;
    BlockLists lists;
    auto* first = static_cast<std::byte*>(lists.take(48, slabs));
    auto* second = static_cast<std::byte*>(lists.take(48, slabs));
    EXPECT_EQ(__asan_region_is_poisoned(first, 48), nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(second + 48, 48), second + 48) << "never handed out";
    lists.give_back(first, 48);
    EXPECT_EQ(__asan_region_is_poisoned(first, 48), first);
    EXPECT_TRUE(__asan_address_is_poisoned(first + 47));
    flush_quarantine(lists, slabs);
    EXPECT_EQ(__asan_region_is_poisoned(first, 48), first) << "on its list";
    EXPECT_EQ(lists.take(48, slabs), first);
    EXPECT_EQ(__asan_region_is_poisoned(first, 48), nullptr);
}

// A freed block waits behind the next kQuarantined frees, poisoned, before it is handed out
// again: a stale pointer to it meets poison however much of its size is made and freed meanwhile.
TEST(BlockPool, AFreedBlockIsHeldBackForTheQuarantinesLengthOfFrees) {
    BlockSlabs slabs;
    BlockLists lists;
    auto* freed = static_cast<std::byte*>(lists.take(48, slabs));
    lists.give_back(freed, 48);
    bool reused = false;
    for (std::size_t i = 1; i < BlockLists::kQuarantined; ++i) {
        void* block = lists.take(48, slabs);
        reused = reused || block == freed;
        lists.give_back(block, 48);
    }
    EXPECT_FALSE(reused);
    EXPECT_TRUE(__asan_address_is_poisoned(freed));
    void* pushes_it_out = lists.take(48, slabs);
    lists.give_back(pushes_it_out, 48);
    EXPECT_EQ(lists.take(48, slabs), freed) << "the oldest held back joins its list first";
}
#endif

}  // namespace
}  // namespace sortie::engine
