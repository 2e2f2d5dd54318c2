/*
 * Groups a scene's sound references in one described struct: sound clips for the results, scene
 * objects for music and countdown.
 */
#pragma once

#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::mission {

struct SFX_Objects {
    std::vector<engine::ObjectRef> BGMusicLoops;
    engine::SoundClip LevelCompleteSFX;
    engine::SoundClip LevelFailedSFX;
    engine::ObjectRef CountDown;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission
