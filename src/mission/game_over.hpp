/*
 * Pairs a sprite with a text as one described record.
 */
#pragma once

#include <string>

#include "platform/engine/assets.hpp"
#include "platform/engine/fields.hpp"

namespace sortie::mission {

/// One game-over reason.
struct GameOver {
    engine::Sprite Icon;
    std::string Reason;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission
