#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/preference_store.hpp"

namespace sortie::engine {

/// The persistent key-value store as game code uses it: values read and set. The store itself is
/// the host's to open or replace, and its errors always go to the engine's log.
class Preferences {
  public:
    explicit Preferences(storage::PreferenceStore& store) : store_(store) {}
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    [[nodiscard]] std::int32_t get_int(std::string_view key, std::int32_t fallback = 0) const {
        return store_.get_int(key, fallback);
    }
    [[nodiscard]] float get_float(std::string_view key, float fallback = 0.0f) const {
        return store_.get_float(key, fallback);
    }
    [[nodiscard]] std::string get_string(std::string_view key,
                                         std::string_view fallback = "") const {
        return store_.get_string(key, fallback);
    }
    void set_int(std::string_view key, std::int32_t value) { store_.set_int(key, value); }
    void set_float(std::string_view key, float value) { store_.set_float(key, value); }
    void set_string(std::string_view key, std::string_view value) { store_.set_string(key, value); }
    /// The sets made while it lives reach the disk together, in one flush, when it ends.
    [[nodiscard]] storage::PreferenceStore::Batch batch() { return store_.batch(); }
    [[nodiscard]] bool has_key(std::string_view key) const { return store_.has_key(key); }
    /// Every stored key, in key order.
    [[nodiscard]] std::vector<storage::PreferenceEntry> entries() const { return store_.entries(); }
    [[nodiscard]] bool read_only() const noexcept { return store_.read_only(); }
    /// Why the first set that did not reach the disk failed; empty while every one has.
    [[nodiscard]] const std::string& write_failure() const noexcept {
        return store_.write_failure();
    }

  private:
    storage::PreferenceStore& store_;
};

}  // namespace sortie::engine
