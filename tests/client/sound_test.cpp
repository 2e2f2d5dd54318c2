/*
 * Checks the generated sounds and the mixer that plays them, without a sound device: samples are
 * mixed into plain buffers and judged by their peak and by the number of live voices. The first
 * tests start sounds on a mixer by hand; the engine test lets feed_mixer() carry plays, stops and
 * the listener's pause from the engine to the mixer.
 */
#include "client/sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fresh_engine.hpp"

namespace sortie::client {
namespace {

constexpr int kRate = 8000;

// Mixing also moves the sounds on by count samples, so two peaks compare fairly only when both
// mixers start from the same point. The default 400 samples are 50 ms at kRate.
float loudest(Mixer& mixer, std::size_t count = 400) {
    std::vector<float> out(count);
    mixer.mix(out.data(), out.size());
    float peak = 0.0f;
    for (float sample : out) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

engine::SoundPlay play_of(std::string clip, float volume = 1.0f) {
    engine::SoundPlay play;
    play.clip = std::move(clip);
    play.volume = volume;
    return play;
}

TEST(ToneBankTest, EachClipHasItsOwnLastingSound) {
    ToneBank bank(kRate);
    const auto click = bank.clip("ButtonClick");
    EXPECT_EQ(bank.clip("ButtonClick"), click) << "made once, then shared";
    EXPECT_NE(*bank.clip("Coin"), *click);
    EXPECT_FALSE(click->empty());
    EXPECT_LT(bank.clip("GunShot")->size(), bank.clip("MenuMusic")->size());
}

TEST(MixerTest, TheListenerPausesAndScalesEverySound) {
    Mixer mixer(kRate);
    mixer.start(play_of("Coin"));
    const float full = loudest(mixer, 200);
    ASSERT_GT(full, 0.05f);

    // A fresh mixer plays the same first 200 samples of the clip, so half the listener volume must
    // give half the peak.
    Mixer quiet(kRate);
    quiet.start(play_of("Coin"));
    quiet.set_listener(false, 0.5f);
    EXPECT_NEAR(loudest(quiet, 200), full / 2.0f, 1e-4f);

    // Muted and paused: silence, and the sound waits where it was.
    quiet.set_listener(true, 1.0f);
    EXPECT_EQ(loudest(quiet), 0.0f);
    EXPECT_EQ(quiet.voices(), 1U);
    quiet.set_listener(false, 0.0f);
    EXPECT_EQ(loudest(quiet), 0.0f);
}

TEST(MixerTest, ShortSoundsEndAndBadNumbersAreTamed) {
    Mixer mixer(kRate);
    mixer.start(play_of("Coin", std::nanf("")));
    mixer.start(play_of("Coin", 7.0f));
    mixer.start(play_of(""));
    // The NaN and the oversized volume still start a voice each; the play with an empty clip name
    // starts none.
    EXPECT_EQ(mixer.voices(), 2U);
    EXPECT_LE(loudest(mixer), 1.0f);
    // Two seconds of samples, enough for both coin sounds to run out and free their voices.
    std::vector<float> rest(kRate * 2);
    mixer.mix(rest.data(), rest.size());
    EXPECT_EQ(mixer.voices(), 0U);
}

class MixerEngineTest : public testing::FreshEngineTest {};

TEST_F(MixerEngineTest, FeedsNewPlaysOnceAndEndsLoopsTheirSourceStopped) {
    engine::SceneObject& speaker = engine().create_object("Music");
    auto& source = speaker.add_component<engine::AudioSource>();
    source.clip.name = "MenuMusic";
    source.loop = true;
    engine().step();
    source.play();

    Mixer mixer(kRate);
    feed_mixer(engine(), mixer);
    EXPECT_EQ(mixer.voices(), 1U);
    // Feeding takes the plays out of the engine's list, which is why the second feed finds nothing
    // to start.
    EXPECT_TRUE(engine().audio().plays().empty());
    feed_mixer(engine(), mixer);
    EXPECT_EQ(mixer.voices(), 1U) << "a play is started once";

    std::vector<float> out(kRate * 3);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(mixer.voices(), 1U) << "music loops past its length";

    source.stop();
    feed_mixer(engine(), mixer);
    EXPECT_EQ(mixer.voices(), 0U);

    // The pause is set on the engine's audio and reaches the mixer through feed_mixer(), so even a
    // play started afterwards stays silent.
    engine().audio().set_paused(true);
    feed_mixer(engine(), mixer);
    source.play();
    feed_mixer(engine(), mixer);
    EXPECT_EQ(loudest(mixer), 0.0f) << "the listener's pause is heard";
}

}  // namespace
}  // namespace sortie::client
