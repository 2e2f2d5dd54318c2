/*
 * Feeds an engine's sound requests to the SDL mixer and checks which sounds play, at what volume,
 * and which are paused. Sources put their plays in the engine's audio queue, and each feed takes
 * them out and brings the channels into line with the sources and the listener. The last test adds
 * the cues, which compare the fight with what they saw before and play effects for the
 * differences. SDL's dummy driver stands in for a speaker, so channels behave normally without
 * sound hardware.
 */
#include "client/audio_mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "client/sound_cues.hpp"
#include "fresh_engine.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::client {
namespace {

bool sounding(const AudioMixer& mixer, const std::string& name) {
    const auto names = mixer.playing_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

class AudioMixerTest : public testing::FreshEngineTest {
  protected:
    void SetUp() override {
        FreshEngineTest::SetUp();
        // A device that plays to nowhere: SDL_mixer runs as it would at a speaker.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    // Makes a looping source but does not play it. Each call adds another object, so one test can
    // hold the menu's and the level's music together.
    engine::AudioSource& music(std::string clip) {
        engine::SceneObject& speaker = engine().create_object("Music");
        auto& source = speaker.add_component<engine::AudioSource>();
        source.clip.name = std::move(clip);
        source.loop = true;
        engine().step();
        return source;
    }
};

TEST_F(AudioMixerTest, WithoutADeviceNothingSoundsAndThePlaysAreStillTaken) {
    AudioMixer mixer(false);
    EXPECT_FALSE(mixer.has_device());
    music("menu_theme").play();
    mixer.play_effect("click");
    mixer.feed(engine());
    // The queue is emptied even with no device, so requests do not pile up in a silent game.
    EXPECT_TRUE(engine().audio().plays().empty());
    EXPECT_EQ(mixer.playing(), 0);
}

TEST_F(AudioMixerTest, LoopsFollowTheirSourceAndTheListener) {
    std::string warned;
    // Keeps the mixer's own reason, so that a device that fails to open explains itself in the
    // assertion below.
    AudioMixer mixer(true, [&warned](const std::string& why) { warned = why; });
    ASSERT_TRUE(mixer.has_device()) << warned;
    engine::AudioSource& source = music("battle_theme");
    source.play();
    mixer.feed(engine());
    EXPECT_TRUE(engine().audio().plays().empty());
    EXPECT_TRUE(sounding(mixer, "battle_theme"));
    // Nothing new was asked for, so the second feed must leave one channel playing and not start
    // the loop again.
    mixer.feed(engine());
    EXPECT_EQ(mixer.playing(), 1) << "a play starts once";

    engine().set_audio_paused(true);
    mixer.feed(engine());
    // Given -1, Mix_Paused counts the paused channels, and the loop is the only one.
    EXPECT_EQ(Mix_Paused(-1), 1);
    engine().set_audio_paused(false);
    mixer.feed(engine());
    EXPECT_EQ(Mix_Paused(-1), 0);

    // The sound switch mutes through the listener's volume: the loop keeps its place, silent.
    engine().set_audio_volume(0.0f);
    mixer.feed(engine());
    EXPECT_TRUE(sounding(mixer, "battle_theme"));
    // A volume of -1 asks for the channel's volume without changing it.
    EXPECT_EQ(Mix_Volume(0, -1), 0) << "the first free channel took the loop";
    engine().set_audio_volume(1.0f);
    mixer.feed(engine());

    source.stop();
    mixer.feed(engine());
    EXPECT_FALSE(sounding(mixer, "battle_theme"));

    source.play();
    mixer.feed(engine());
    // The source is playing when it is destroyed and nobody calls stop, so the mixer has to notice
    // by itself that it is gone.
    engine().destroy(source.object());
    engine().step();
    mixer.feed(engine());
    EXPECT_FALSE(sounding(mixer, "battle_theme")) << "a destroyed source's loop ends";
}

TEST_F(AudioMixerTest, TheLevelsMusicHoldsTheMenusUntilItStops) {
    AudioMixer mixer(true);
    ASSERT_TRUE(mixer.has_device());
    music("menu_theme").play();
    mixer.feed(engine());
    engine::AudioSource& battle = music("battle_theme");
    battle.play();
    mixer.feed(engine());
    // Channels take sounds in order: the menu's music on 0, the level's on 1.
    EXPECT_EQ(Mix_Paused(0), 1) << "the menu's music waits";
    EXPECT_EQ(Mix_Paused(1), 0);
    // Pausing and resuming everything is the hard case: a resume applied to all channels would
    // also wake the menu's music while the level's still plays.
    engine().set_audio_paused(true);
    mixer.feed(engine());
    engine().set_audio_paused(false);
    mixer.feed(engine());
    EXPECT_EQ(Mix_Paused(0), 1) << "the listener's resume leaves it waiting";
    battle.stop();
    mixer.feed(engine());
    EXPECT_EQ(Mix_Paused(0), 0) << "and it goes on when the level's music ends";
    EXPECT_TRUE(sounding(mixer, "menu_theme"));
}

TEST_F(AudioMixerTest, AFloodOfEffectsNeverStopsTheMusic) {
    AudioMixer mixer(true);
    ASSERT_TRUE(mixer.has_device());
    music("menu_theme").play();
    mixer.feed(engine());
    for (int i = 0; i < 100; ++i) {
        // Even turns play a shot and odd ones a hit. The volumes are awkward on purpose: 2.0 is
        // above full, and turn 7 passes a value that is not a number.
        mixer.play_effect(i % 2 == 0 ? "shot_machine_gun" : "hit", i == 7 ? std::nanf("") : 2.0f);
    }
    mixer.play_effect("");
    EXPECT_TRUE(sounding(mixer, "menu_theme"));
    EXPECT_LE(mixer.playing(), 32);
    // At least the music and one effect, so the flood did not simply go unheard.
    EXPECT_GE(mixer.playing(), 2);
}

TEST_F(AudioMixerTest, TheFightIsHeardFromWhatChanged) {
    AudioMixer mixer(true);
    ASSERT_TRUE(mixer.has_device());
    auto& player = engine().create_object("Soldier").add_component<kits::ShooterPlayer>();
    player.hit_points = player.max_hit_points = 100.0f;
    auto& enemy = engine().create_object("Grunt").add_component<kits::ShooterEnemy>();
    enemy.hit_points = 50.0f;
    engine().step();
    SoundCues cues;
    // All channels are halted before the cues look, so the names returned are only the sounds this
    // one look started. They are sorted because the order of channels is not under test.
    const auto heard = [&] {
        Mix_HaltChannel(-1);
        cues.observe(engine(), mixer);
        auto names = mixer.playing_names();
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    // The first look sets the values that later ones are compared with.
    EXPECT_EQ(heard(), Names{}) << "what was there at the start makes no sound";

    // Health goes 100, 80, 90, 20, 19. A drop gives pain and a rise gives pickup; the fall to 20
    // adds the low health warning, and 19 does not repeat it.
    player.hit_points = 80.0f;
    EXPECT_EQ(heard(), Names{"pain"});
    player.hit_points = 90.0f;
    EXPECT_EQ(heard(), Names{"pickup"});
    player.hit_points = 20.0f;
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(heard(), (Names{"low_health", "pain"}));
    player.hit_points = 19.0f;
    EXPECT_EQ(heard(), Names{"pain"}) << "the warning sounds once while health stays low";

    // The enemy starts with 50 points, so 20 only wounds it and 100 is more than it has left.
    kits::Hit shot;
    shot.damage = 20.0f;
    shot.from_player = true;
    enemy.ApplyDamage(shot);
    EXPECT_EQ(heard(), Names{"hit"});
    shot.damage = 100.0f;
    enemy.ApplyDamage(shot);
    ASSERT_TRUE(enemy.dead());
    EXPECT_EQ(heard(), (Names{"coin", "kill"}));
    // Death is a change as well, so it is heard once and not on every later look.
    EXPECT_EQ(heard(), Names{});
}

}  // namespace
}  // namespace sortie::client
