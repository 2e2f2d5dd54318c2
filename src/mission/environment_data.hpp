#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/fields.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::mission {

/// One environment of the gameplay scene, with a layout template per level.
struct EnvironmentData {
    engine::ObjectRef environment;
    engine::Vec3 placePosition;
    std::vector<engine::ObjectRef> arrayOfSpawnLevels;
    engine::ObjectRef spawnPostion;
    /// The layout the current level start placed.
    std::int32_t RandomInt = 0;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission
