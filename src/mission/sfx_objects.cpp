/*
 * Lists the music objects, the two result sounds and the countdown object under their field names.
 */
#include "mission/sfx_objects.hpp"

namespace sortie::mission {

void SFX_Objects::describe(engine::Fields& fields) {
    fields("BGMusicLoops", BGMusicLoops);
    fields("LevelCompleteSFX", LevelCompleteSFX);
    fields("LevelFailedSFX", LevelFailedSFX);
    fields("CountDown", CountDown);
}

}  // namespace sortie::mission
