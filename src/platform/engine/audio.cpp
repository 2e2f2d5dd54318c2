/*
 * Turns play requests into records stamped with the engine's current frame and hands them to the
 * engine. A request with an empty clip leaves no record.
 */
#include "platform/engine/audio.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"

namespace sortie::engine {

void AudioSource::describe(Fields& fields) {
    fields("clip", clip);
    fields("volume", volume);
    fields("pitch", pitch);
    fields("priority", priority);
    fields("spatial_blend", spatial_blend);
    fields("min_distance", min_distance);
    fields("max_distance", max_distance);
    fields("loop", loop);
    fields("play_on_create", play_on_create);
}

void AudioSource::on_create() {
    if (play_on_create) {
        play();
    }
}

void AudioSource::play() {
    if (!clip) {
        return;
    }
    // Stays set until stop() or on_disable() clears it; the clip's length plays no part.
    playing_ = true;
    Engine& engine = object().engine();
    engine.record_sound(SoundPlayKey{}, {clip.name, object().id(), engine.clock().frame, volume,
                                         pitch, false, loop});
}

void AudioSource::play_one_shot(const SoundClip& one_shot_clip, float volume_scale) {
    if (!one_shot_clip) {
        return;
    }
    Engine& engine = object().engine();
    engine.record_sound(SoundPlayKey{}, {one_shot_clip.name, object().id(), engine.clock().frame,
                                         volume * volume_scale, pitch, true, false});
}

// Being static, it has no object to name, so the record carries a default ObjectId and a pitch of
// 1.
void AudioSource::play_clip_at_point(const SoundClip& clip, Vec3 /*position*/, float volume) {
    if (!clip) {
        return;
    }
    Engine& engine = Engine::current();
    engine.record_sound(SoundPlayKey{},
                        {clip.name, ObjectId{}, engine.clock().frame, volume, 1.0f, true, false});
}

}  // namespace sortie::engine
