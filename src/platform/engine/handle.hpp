#pragma once

#include <cstdint>

namespace sortie::engine {

/// Generational id of something the engine owns. Null when the generation is zero (never set);
/// a set id goes stale once its target is destroyed. Whether it is still live is the engine's to
/// say (`Engine::is_live`), never the id's. `world` names the engine that issued it, so an id
/// never resolves in another engine's world, nor in the fresh one a reset makes.
template <class Tag>
struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::uint32_t world = 0;

    [[nodiscard]] constexpr bool is_null() const { return generation == 0; }
    /// Set, which is not the same as live.
    explicit constexpr operator bool() const { return !is_null(); }
    friend constexpr bool operator==(const Id&, const Id&) = default;
};

struct ObjectTag;
struct ComponentTag;

using ObjectId = Id<ObjectTag>;
using ComponentId = Id<ComponentTag>;

}  // namespace sortie::engine
