/*
 * Gives each key text a number and finds it again. A new text prefers a freed number to growing
 * the table, and a sweep erases just the texts without holders, so held numbers stay valid.
 */
#include "platform/engine/schedule/call_keys.hpp"

namespace sortie::engine {

std::uint32_t CallKeys::number(std::string_view text) {
    std::uint32_t key = kNoKey;
    if (const auto found = numbers_.find(text); found != numbers_.end()) {
        key = found->second;
    } else {
        if (free_numbers_.empty()) {
            key = static_cast<std::uint32_t>(keys_.size());
            keys_.emplace_back();
        } else {
            key = free_numbers_.back();
            free_numbers_.pop_back();
        }
        const auto made = numbers_.emplace(std::string(text), key).first;
        keys_[key] = {&made->first, 0};
        // Counted as unused until hold() raises the holders from 0.
        ++unused_;
    }
    last_ = key;
    return key;
}

std::uint32_t CallKeys::find(std::string_view text) const {
    const auto found = numbers_.find(text);
    return found == numbers_.end() ? kNoKey : found->second;
}

void CallKeys::sweep() {
    for (auto it = numbers_.begin(); it != numbers_.end();) {
        const std::uint32_t key = it->second;
        if (keys_[key].holders != 0) {
            ++it;
            continue;
        }
        keys_[key] = {};
        free_numbers_.push_back(key);
        // hold() dereferences the text of `last_` unchecked, so a swept key must not stay there.
        if (last_ == key) {
            last_ = kNoKey;
        }
        it = numbers_.erase(it);
    }
    unused_ = 0;
}

}  // namespace sortie::engine
