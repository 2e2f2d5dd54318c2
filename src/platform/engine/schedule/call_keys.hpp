#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sortie::engine {

/// The keys of scheduled calls, each text kept once and named by a small number, so a call's
/// record holds four bytes and finding a key among an owner's calls compares numbers. A key is
/// counted by the calls that hold it; keys nobody holds are kept for reuse (a game schedules the
/// same few names over and over) and swept only once many pile up, so names made on the fly
/// cannot grow the table without bound.
class CallKeys {
  public:
    static constexpr std::uint32_t kNoKey = 0xFFFF'FFFF;
    /// Unused keys kept before a sweep.
    static constexpr std::size_t kKeptUnused = 1024;

    /// The key's number, counting one more holder.
    [[nodiscard]] std::uint32_t hold(std::string_view text) {
        const std::uint32_t key =
            last_ != kNoKey && same(*keys_[last_].text, text) ? last_ : number(text);
        if (keys_[key].holders++ == 0) {
            --unused_;
        }
        return key;
    }
    /// One holder fewer.
    void release(std::uint32_t key) {
        if (--keys_[key].holders == 0 && ++unused_ > kKeptUnused) {
            sweep();
        }
    }
    /// kNoKey when no call holds this text.
    [[nodiscard]] std::uint32_t find(std::string_view text) const;
    [[nodiscard]] std::string_view text(std::uint32_t key) const { return *keys_[key].text; }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    struct Key {
        const std::string* text = nullptr;  ///< Owned by `numbers_`, whose nodes never move.
        std::uint32_t holders = 0;
    };

    /// Keys are short names: a plain loop beats a call into the library's compare.
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    /// Finds or makes the text's number, not yet held.
    std::uint32_t number(std::string_view text);
    void sweep();

    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
    std::vector<Key> keys_;
    std::vector<std::uint32_t> free_numbers_;
    std::size_t unused_ = 0;
    /// The last key held: calls are mostly scheduled in runs of the same name.
    std::uint32_t last_ = kNoKey;
};

}  // namespace sortie::engine
