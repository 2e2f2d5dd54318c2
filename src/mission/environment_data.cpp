/*
 * Binds the environment record's members to their field names, which are data keys and must match
 * exactly.
 */
#include "mission/environment_data.hpp"

namespace sortie::mission {

void EnvironmentData::describe(engine::Fields& fields) {
    fields("environment", environment);
    fields("placePosition", placePosition);
    fields("arrayOfSpawnLevels", arrayOfSpawnLevels);
    fields("spawnPostion", spawnPostion);
    fields("RandomInt", RandomInt);
}

}  // namespace sortie::mission
