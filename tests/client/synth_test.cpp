/*
 * Renders sounds by name at one fixed rate and judges the samples by number, since no test can
 * listen. The two name tables feed loops that hold short effects and looping pieces to different
 * limits of length, level and ending. Peak, loudness and brightness are computed here from the raw
 * samples, independently of the synthesiser. The remaining tests cover unknown names, odd rates
 * and a WAV file written to a temporary directory and read back through SDL.
 */
#include "client/synth.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "temp_dir.hpp"

namespace sortie::client {
namespace {

constexpr int kRate = 22050;

struct Measure {
    float peak = 0.0f;
    float rms = 0.0f;
    bool finite = true;
};

Measure measure(const Samples& samples) {
    Measure m;
    double sum = 0.0;
    for (const float sample : samples) {
        // Tracked apart from the peak because std::max keeps its first argument when the second is
        // NaN, so a broken sample would leave the peak looking normal.
        m.finite = m.finite && std::isfinite(sample);
        m.peak = std::max(m.peak, std::abs(sample));
        // Summed in double: a loop of several seconds adds well over a hundred thousand small
        // squares, which would lose precision in a float.
        sum += static_cast<double>(sample) * sample;
    }
    // The empty case is split off because 0 / 0 would give NaN instead of a level of 0.
    m.rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
    return m;
}

/// The share of the signal's energy above roughly `corner` Hz: the bite of a crack.
float brightness(const Samples& samples, float corner) {
    // Coefficient of a one-pole low-pass filter. For a corner of 2000 Hz at 22050 Hz the exponent
    // is about -0.57, so k is about 0.43.
    const float k = 1.0f - std::exp(-2.0f * 3.14159265f * corner / kRate);
    float low = 0.0f;
    double high_energy = 0.0;
    double all = 0.0;
    for (const float sample : samples) {
        low += k * (sample - low);
        // What the low-pass has not followed counts as high. The filter rolls off gently, so the
        // result suits comparing two sounds rather than measuring one exactly.
        high_energy += static_cast<double>(sample - low) * (sample - low);
        all += static_cast<double>(sample) * sample;
    }
    return all > 0.0 ? static_cast<float>(high_energy / all) : 0.0f;
}

// Names must be unique here: the effects test compares each sound with those before it, so a
// repeated name would fail as a duplicate.
const char* const kEffects[] = {"shot_sidearm",
                                "shot_pistol",
                                "shot_carbine",
                                "shot_shotgun",
                                "shot_rifle",
                                "shot_marksman",
                                "shot_machine_gun",
                                "shot_grenade_launcher",
                                "shot_rail_gun",
                                "hit",
                                "headshot",
                                "kill",
                                "pain",
                                "pickup",
                                "coin",
                                "low_health",
                                "click",
                                "win",
                                "loss",
                                "typing",
                                "menu_welcome",
                                "menu_reminder"};
const char* const kLoops[] = {"menu_theme", "battle_theme", "city_ambience", "countdown"};

TEST(SynthTest, EveryEffectIsShortAudibleAndUnclipped) {
    std::map<std::string, Samples> made;
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_known_sound(name));
        const Sound sound = synthesise(name, kRate);
        // The flag must be off for effects and on for the names in kLoops.
        EXPECT_FALSE(sound.loops);
        const Measure m = measure(sound.samples);
        EXPECT_TRUE(m.finite);
        EXPECT_LE(m.peak, 1.0f);
        EXPECT_GT(m.peak, 0.3f);
        EXPECT_GT(m.rms, 0.01f);
        // Two seconds at this rate are 44100 samples.
        EXPECT_LT(sound.samples.size(), static_cast<std::size_t>(kRate * 2))
            << "an effect, not a tune";
        // Ends in silence, so no click is heard when it stops.
        EXPECT_LT(std::abs(sound.samples.back()), 0.01f);
        EXPECT_EQ(synthesise(name, kRate).samples, sound.samples) << "the same every run";
        for (const auto& [other, samples] : made) {
            EXPECT_NE(samples, sound.samples) << "sounds like " << other;
        }
        // Stored after the comparison loop, otherwise the sound would be compared with itself and
        // fail.
        made.emplace(name, sound.samples);
    }
    // The scenes' result clips are the win and loss sounds.
    EXPECT_EQ(synthesise("level_complete", kRate).samples, made["win"]);
    // Indexing the map with a name that is not in kEffects would quietly insert an empty sound, so
    // "win" and "loss" have to stay in that table.
    EXPECT_EQ(synthesise("level_failed", kRate).samples, made["loss"]);
    // A marksman's crack is brighter than a grenade launcher's thump.
    EXPECT_GT(brightness(made["shot_marksman"], 2000.0f),
              2.0f * brightness(made["shot_grenade_launcher"], 2000.0f));
}

// A loop has no silent ending to check. Its last sample is followed by its first, so the join is
// measured as one more step of the wave.
TEST(SynthTest, LoopsRunLongAndJoinWithoutASeam) {
    for (const char* name : kLoops) {
        SCOPED_TRACE(name);
        const Sound sound = synthesise(name, kRate);
        EXPECT_TRUE(sound.loops);
        const Measure m = measure(sound.samples);
        EXPECT_TRUE(m.finite);
        EXPECT_LE(m.peak, 1.0f);
        EXPECT_GT(m.rms, 0.005f);
        EXPECT_GE(sound.samples.size(), static_cast<std::size_t>(kRate)) << "at least a second";
        // The jump from the last sample to the first is no bigger than the steps inside.
        float steepest = 0.0f;
        for (std::size_t i = 1; i < sound.samples.size(); ++i) {
            // The largest step inside the loop sets the allowance, so a piece with sharp attacks
            // may have a larger jump at the join than a smooth one.
            steepest = std::max(steepest, std::abs(sound.samples[i] - sound.samples[i - 1]));
        }
        // The small addition absorbs float rounding when the join is itself as steep as the
        // steepest step.
        EXPECT_LE(std::abs(sound.samples.front() - sound.samples.back()), steepest + 1e-6f);
    }
    // Eight seconds, or 176400 samples, so the themes are held to more than the one second asked
    // of the other loops.
    EXPECT_GE(synthesise("menu_theme", kRate).samples.size(), static_cast<std::size_t>(kRate * 8));
    EXPECT_GE(synthesise("battle_theme", kRate).samples.size(),
              static_cast<std::size_t>(kRate * 8));
}

TEST(SynthTest, AnyOtherNameChimesAndRatesAreTamed) {
    EXPECT_FALSE(is_known_sound("door_creak"));
    EXPECT_FALSE(is_known_sound("shot_banana"));
    const Sound chime = synthesise("door_creak", kRate);
    EXPECT_GT(measure(chime.samples).peak, 0.1f);
    // Unknown names do not share one fallback sound: these two must differ.
    EXPECT_NE(synthesise("door_slam", kRate).samples, chime.samples);
    // A negative rate is raised to a usable one instead of failing; -5 must give exactly what 8000
    // gives.
    EXPECT_EQ(synthesise("click", -5).samples, synthesise("click", 8000).samples);
    // The "gun_" prefix gives way to "shot_" and the rest of the name is kept.
    EXPECT_EQ(shot_sound_of("gun_rail_gun"), "shot_rail_gun");
    EXPECT_TRUE(is_known_sound(shot_sound_of("gun_pistol")));
}

TEST(SynthTest, SavedWavesReadBackAsWritten) {
    const testing::TempDir dir;
    const Sound sound = synthesise("coin", kRate);
    save_wav(dir / "coin.wav", sound.samples, kRate);
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // Has to stop the test on failure, because the lines below read the buffer SDL allocates.
    ASSERT_NE(SDL_LoadWAV((dir / "coin.wav").c_str(), &spec, &buffer, &length), nullptr)
        << SDL_GetError();
    EXPECT_EQ(spec.freq, kRate);
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    // One channel of 16-bit samples takes two bytes per sample.
    EXPECT_EQ(length, sound.samples.size() * 2);
    const auto* pcm = reinterpret_cast<const Sint16*>(buffer);
    // The loudest sample shows a wrong scale or sign best; near silence either mistake could hide
    // within the tolerance.
    const std::size_t loudest = static_cast<std::size_t>(
        std::max_element(sound.samples.begin(), sound.samples.end(),
                         [](float a, float b) { return std::abs(a) < std::abs(b); }) -
        sound.samples.begin());
    // One 16-bit step is about 0.00003, so the tolerance allows roughly three steps of rounding.
    EXPECT_NEAR(pcm[loudest] / 32767.0f, sound.samples[loudest], 1e-4f);
    SDL_FreeWAV(buffer);
    // The parent directories do not exist, and saving must report that by throwing, not create
    // them.
    EXPECT_THROW(save_wav(dir / "no" / "such" / "dir.wav", sound.samples, kRate),
                 std::runtime_error);
}

}  // namespace
}  // namespace sortie::client
