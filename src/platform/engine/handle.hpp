#pragma once

#include <cstdint>

namespace sortie::engine {

/// Generational id of a scene object: null when the generation is zero, stale once the object is
/// destroyed.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

/// Generational id of a component, with the same rules as ObjectId.
struct ComponentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const ComponentId&, const ComponentId&) = default;
};

}  // namespace sortie::engine
