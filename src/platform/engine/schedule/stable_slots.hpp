#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sortie::engine {

/// Records side by side in fixed chunks, reached by slot number. Growing adds a chunk and never
/// moves a record, so a record stays put while the work it holds runs, even when that work adds
/// more; freed slots are handed out again last-freed first, while they are still in the cache.
template <class Record>
class StableSlots {
  public:
    static constexpr std::uint32_t kChunk = 256;
    static constexpr std::size_t kTakesAhead = 8;

    [[nodiscard]] Record& operator[](std::uint32_t slot) {
        return chunks_[slot / kChunk][slot % kChunk];
    }
    [[nodiscard]] const Record& operator[](std::uint32_t slot) const {
        return chunks_[slot / kChunk][slot % kChunk];
    }

    /// Every slot ever handed out, free or not.
    [[nodiscard]] std::uint32_t size() const { return size_; }

    [[nodiscard]] std::uint32_t take() {
        if (!free_.empty()) {
            const std::uint32_t slot = free_.back();
            free_.pop_back();
            // Slots are mostly asked for in runs: start fetching one a few takes on.
            if (free_.size() >= kTakesAhead) {
                __builtin_prefetch(&(*this)[free_[free_.size() - kTakesAhead]], 1);
            }
            return slot;
        }
        if (size_ == chunks_.size() * kChunk) {
            chunks_.push_back(std::make_unique<Record[]>(kChunk));
        }
        return size_++;
    }

    void give_back(std::uint32_t slot) { free_.push_back(slot); }

  private:
    std::vector<std::unique_ptr<Record[]>> chunks_;
    std::vector<std::uint32_t> free_;
    std::uint32_t size_ = 0;
};

}  // namespace sortie::engine
