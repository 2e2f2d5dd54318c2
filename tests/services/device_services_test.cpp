/*
 * Calls the static vibration and link functions and checks what reaches the device side: the
 * vibrations and call strings the bridge records, and the addresses the link opener accepts or
 * refuses. Each vibration test sets the bridge's profile before its first Vibration call, because
 * the set-up reads the API level and runs once per engine. The link functions do nothing until a
 * provider component has been created, so those tests build one with its links filled in and then
 * call the static functions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/android_bridge.hpp"
#include "platform/device/link_opener.hpp"
#include "service_test.hpp"
#include "services/information_provider.hpp"
#include "services/vibration.hpp"

namespace sortie::services {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using device::AndroidBridge;
using device::DeviceVibration;

class VibrationTest : public ServiceTest {
  protected:
    // Call this before any Vibration function in a test, and again after an engine reset. The
    // middle profile value stays true in every test here; only the API level and amplitude control
    // vary.
    static AndroidBridge& device(int api_level, bool amplitude_control) {
        AndroidBridge::current().set_profile({api_level, true, amplitude_control});
        return AndroidBridge::current();
    }
};

TEST_F(VibrationTest, AShapedVibrationNeedsEffectsAndAmplitudeControl) {
    struct Case {
        int api_level;
        bool amplitude_control;
        DeviceVibration expected;
    };
    // Only API 26 with amplitude control yields a one-shot effect: 100 ms at amplitude -1, the
    // platform's default. Taking away either condition gives the default buzz, which carries no
    // timings or amplitudes.
    const Case cases[] = {
        {26, true, {DeviceVibration::Kind::one_shot, {100}, {-1}, -1}},
        {26, false, {DeviceVibration::Kind::default_buzz, {}, {}, -1}},
        {24, true, {DeviceVibration::Kind::default_buzz, {}, {}, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("API " + std::to_string(c.api_level) +
                     (c.amplitude_control ? " with" : " without") + " amplitude control");
        // Without a reset the set-up would not run again, so the second case would keep the first
        // one's API level, and the bridge would hold more than the single vibration expected
        // below.
        engine::Engine::reset();
        const AndroidBridge& bridge = device(c.api_level, c.amplitude_control);

        Vibration::Vibrate(100);

        EXPECT_THAT(bridge.vibrations(), ElementsAre(c.expected));
        // The set-up fills this static, so it can only be checked after the Vibrate call.
        EXPECT_EQ(Vibration::apiLevel, c.api_level);
        EXPECT_THAT(log_lines(), IsEmpty());
    }
}

TEST_F(VibrationTest, SetUpReachesTheVibratorThroughThePlatformNames) {
    const AndroidBridge& bridge = device(26, true);
    Vibration::Vibrate(100);
    Vibration::Vibrate(100);  // the set-up runs once

    // The match is exact in order and number. The first eight entries end with the first amplitude
    // query, and the look-ups before it occur once. The second Vibrate adds just the last three
    // entries: it asks about amplitude control again and builds a new effect, @4 after @3.
    EXPECT_THAT(bridge.calls(),
                ElementsAre("bridge.findClass(\"org.sortie.engine.GamePlayer\")",
                            "org.sortie.engine.GamePlayer.currentActivity",
                            "android.app.Activity.getSystemService(\"vibrator\")",
                            "bridge.findClass(\"android.os.Build$VERSION\")",
                            "android.os.Build$VERSION.SDK_INT",
                            "bridge.findClass(\"android.os.VibrationEffect\")",
                            "android.os.VibrationEffect.DEFAULT_AMPLITUDE",
                            "android.os.Vibrator.hasAmplitudeControl()",
                            "android.os.VibrationEffect.createOneShot(100L, -1)",
                            "android.os.Vibrator.vibrate(android.os.VibrationEffect@3)",
                            "android.os.Vibrator.hasAmplitudeControl()",
                            "android.os.VibrationEffect.createOneShot(100L, -1)",
                            "android.os.Vibrator.vibrate(android.os.VibrationEffect@4)"));
    EXPECT_THAT(Vibration::vibrations(), ElementsAre(100, 100));
}

TEST_F(VibrationTest, BeforeEffectsTheEffectClassIsNeverLookedUp) {
    const AndroidBridge& bridge = device(24, true);
    Vibration::Vibrate(100);
    // The profile claims amplitude control, yet the answer is false on API 24, and the checks
    // below show that it is given without asking the vibrator.
    EXPECT_FALSE(Vibration::HasAmplituideControl());

    EXPECT_THAT(bridge.calls(), Not(Contains("bridge.findClass(\"android.os.VibrationEffect\")")));
    EXPECT_THAT(bridge.calls(), Not(Contains("android.os.Vibrator.hasAmplitudeControl()")));
    // The default amplitude is read from the effect class, so it stays 0 here instead of becoming
    // -1 as on API 26.
    EXPECT_EQ(Vibration::defaultAmplitude, 0);
    EXPECT_THAT(log_lines(), IsEmpty());
}

TEST_F(VibrationTest, WaveformsAndTheOtherCallsPassTheirArgumentsUnchanged) {
    const AndroidBridge& bridge = device(30, true);
    // The last argument is the index to repeat from: -1 plays the pattern once, while 1 in the
    // next call loops from the second entry. This overload takes no amplitudes, so its recorded
    // list is empty.
    Vibration::CreateWaveform({0, 50, 100}, -1);
    Vibration::CreateWaveform({0, 50}, {0, 255}, 1);
    EXPECT_TRUE(Vibration::HasVibrator());
    Vibration::Cancel();
    EXPECT_TRUE(Vibration::isAndroid());

    EXPECT_THAT(
        bridge.vibrations(),
        ElementsAre(DeviceVibration{DeviceVibration::Kind::waveform, {0, 50, 100}, {}, -1},
                    DeviceVibration{DeviceVibration::Kind::waveform, {0, 50}, {0, 255}, 1}));
    // The L suffixes show that the timings cross as Java longs, while the repeat index crosses as
    // an int.
    EXPECT_THAT(bridge.calls(), Contains("android.os.VibrationEffect.createWaveform([0L, 50L, "
                                         "100L], -1)"));
    EXPECT_THAT(bridge.calls(), Contains("android.os.Vibrator.cancel()"));
}

TEST_F(VibrationTest, WhatThePlatformRefusesIsLoggedAndNeverReachesTheCaller) {
    const AndroidBridge& bridge = device(26, true);
    Vibration::CreateOneShot(100, 1000);  // amplitudes stop at 255
    // Index 7 lies past the last valid index, 1, of a two-entry pattern.
    Vibration::CreateWaveform({0, 50}, 7);

    EXPECT_THAT(bridge.vibrations(), IsEmpty());
    // One line for each refused call. This has to be an ASSERT, because the next check indexes the
    // list.
    ASSERT_EQ(log_lines().size(), 2U);
    EXPECT_THAT(log_lines()[0], ::testing::HasSubstr("IllegalArgumentException"));
}

class InformationProviderTest : public ServiceTest {
  protected:
    InformationProvider& add_provider(const std::string& more, const std::string& privacy) {
        engine::SceneObject& object = engine().create_object("Links");
        // The batch stays open until the function returns, so both links are assigned before it
        // closes.
        const engine::Engine::ConstructionBatch batch(engine());
        auto& provider = object.add_component<InformationProvider>();
        provider.androidMoreFunLink = more;
        provider.androidPrivacyPolicyLink = privacy;
        return provider;
    }
};

TEST_F(InformationProviderTest, TheLinksOpenOnlyOnceAProviderExists) {
    // With no provider the call stops before the opener: neither list gains an entry.
    InformationProvider::OpenRateUs();
    EXPECT_THAT(device::LinkOpener::current().opened(), IsEmpty());
    EXPECT_THAT(device::LinkOpener::current().refused(), IsEmpty());

    host().set_identifier("com.example.sortie");
    add_provider("https://example.com/more", "https://example.com/privacy");
    InformationProvider::OpenRateUs();
    InformationProvider::OpenMoreFun();
    InformationProvider::OpenPrivacyPolicy();

    EXPECT_EQ(InformationProvider::rateUsLink, "market://details?id=com.example.sortie");
    EXPECT_THAT(device::LinkOpener::current().opened(),
                ElementsAre("market://details?id=com.example.sortie", "https://example.com/more",
                            "https://example.com/privacy"));
}

TEST_F(InformationProviderTest, EmptyDesignerLinksReachTheOpenerWhichRefusesThem) {
    add_provider("", "");
    InformationProvider::OpenMoreFun();
    InformationProvider::OpenPrivacyPolicy();

    // Two entries show that both calls got as far as the opener, unlike a call made with no
    // provider, which leaves this list empty.
    EXPECT_THAT(device::LinkOpener::current().refused(), ElementsAre("", ""));
    EXPECT_THAT(device::LinkOpener::current().opened(), IsEmpty());
}

}  // namespace
}  // namespace sortie::services
