/*
 * Drives the vibrator through calls to Java classes made by name. Shaped vibrations all pass
 * through CreateVibrationEffect, which builds an effect object and gives it to the vibrator, or
 * asks for the default buzz instead. The platform handles, API level and default amplitude are
 * looked up on first use and kept until an engine reset. Bridge errors caught here are logged, and
 * queries then answer false.
 */
#include "services/vibration.hpp"

#include <optional>
#include <string>
#include <utility>

#include "platform/engine/engine.hpp"
#include "platform/engine/services.hpp"

namespace sortie::services {

std::int32_t Vibration::apiLevel = 0;
std::int32_t Vibration::defaultAmplitude = 0;

namespace {

constexpr std::string_view kEffectClass = "android.os.VibrationEffect";

/// What the set-up found; a platform object the bridge could not give stays null.
struct Platform {
    device::JavaObject activity;
    device::JavaObject vibrator;
    std::optional<device::JavaClass> effect_class;
};

// A function-local static is built on first use, so it does not depend on the order in which
// static objects are initialised.
std::optional<Platform>& platform() {
    static std::optional<Platform> found;
    return found;
}

std::vector<std::int64_t>& requested() {
    static std::vector<std::int64_t> lengths;
    return lengths;
}

// Dropping the handles makes the next call look them up again, which also refills the two numbers
// zeroed here.
const bool registered = engine::Engine::register_class_wide_reset([] {
    platform().reset();
    requested().clear();
    Vibration::apiLevel = 0;
    Vibration::defaultAmplitude = 0;
});

void report(const device::BridgeError& error) {
    engine::Log::error(std::string("Vibration: the platform refused a call: ") + error.what());
}

// Bridge results are variants. One that holds another type gives the fallback, where std::get
// would throw.
template <class T>
T as(const device::JavaValue& value, T fallback) {
    const T* held = std::get_if<T>(&value);
    return held != nullptr ? *held : fallback;
}

/// The class-wide set-up, once per process (and after each engine reset).
Platform& set_up() {
    if (platform()) {
        return *platform();
    }
    // Stored before the lookups begin, so a failure part-way keeps whatever was found so far. It
    // also means no retry: later calls return this same record until a reset.
    Platform& found = platform().emplace();
    device::AndroidBridge& bridge = device::AndroidBridge::current();
    try {
        const device::JavaClass player = bridge.find_class(device::AndroidBridge::kPlayerClass);
        found.activity = as(bridge.get_static(player, "currentActivity"), device::JavaObject{});
        found.vibrator =
            as(bridge.call(found.activity, "getSystemService", {std::string("vibrator")}),
               device::JavaObject{});
        const device::JavaClass version = bridge.find_class("android.os.Build$VERSION");
        Vibration::apiLevel = as(bridge.get_static(version, "SDK_INT"), std::int32_t{0});
        // VibrationEffect arrived with API level 26; on an older device the class lookup would
        // fail. An SDK_INT of an unexpected type reads as 0 and also skips this.
        if (Vibration::apiLevel >= 26) {
            found.effect_class = bridge.find_class(kEffectClass);
            Vibration::defaultAmplitude =
                as(bridge.get_static(*found.effect_class, "DEFAULT_AMPLITUDE"), std::int32_t{0});
        }
    } catch (const device::BridgeError& error) {
        report(error);
    }
    return found;
}

}  // namespace

void Vibration::Vibrate(std::int64_t milliseconds) {
    // Recorded before any platform call, so the list holds requests, including those that end in
    // the default buzz or an error.
    requested().push_back(milliseconds);
    // Must run before the next line, which reads defaultAmplitude as an argument; on first use it
    // would still be the initial 0.
    set_up();
    CreateOneShot(milliseconds, defaultAmplitude);
}

void Vibration::CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude) {
    // The length stays 64-bit and the amplitude 32-bit, in line with the long and int that Java's
    // createOneShot takes.
    CreateVibrationEffect("createOneShot", {milliseconds, amplitude});
}

void Vibration::CreateWaveform(std::vector<std::int64_t> timings, std::int32_t repeat) {
    CreateVibrationEffect("createWaveform", {std::move(timings), repeat});
}

void Vibration::CreateWaveform(std::vector<std::int64_t> timings,
                               std::vector<std::int32_t> amplitudes, std::int32_t repeat) {
    CreateVibrationEffect("createWaveform", {std::move(timings), std::move(amplitudes), repeat});
}

void Vibration::CreateVibrationEffect(std::string_view function,
                                      std::vector<device::JavaValue> arguments) {
    Platform& found = set_up();
    device::AndroidBridge& bridge = device::AndroidBridge::current();
    // The second test guards the dereference below: the API level may read 26 or more while the
    // class lookup after it failed. On this path function and arguments are ignored, so a request
    // for 100 ms gets the default buzz, not a 100 ms one.
    if (!HasAmplituideControl() || !found.effect_class) {
        bridge.default_vibration();
        return;
    }
    try {
        const device::JavaValue effect =
            bridge.call_static(*found.effect_class, function, arguments);
        bridge.call(found.vibrator, "vibrate", {effect});
    } catch (const device::BridgeError& error) {
        report(error);
    }
}

bool Vibration::HasVibrator() {
    Platform& found = set_up();
    try {
        return as(device::AndroidBridge::current().call(found.vibrator, "hasVibrator", {}), false);
    } catch (const device::BridgeError& error) {
        report(error);
        return false;
    }
}

bool Vibration::HasAmplituideControl() {
    Platform& found = set_up();
    // hasAmplitudeControl also dates from level 26, so older devices are answered without a call
    // that would fail.
    if (apiLevel < 26) {
        return false;
    }
    try {
        return as(device::AndroidBridge::current().call(found.vibrator, "hasAmplitudeControl", {}),
                  false);
    } catch (const device::BridgeError& error) {
        report(error);
        return false;
    }
}

void Vibration::Cancel() {
    Platform& found = set_up();
    try {
        device::AndroidBridge::current().call(found.vibrator, "cancel", {});
    } catch (const device::BridgeError& error) {
        report(error);
    }
}

// This is the live list, not a snapshot: later Vibrate calls extend it and an engine reset empties
// it. Copy it to compare before and after.
const std::vector<std::int64_t>& Vibration::vibrations() {
    return requested();
}

}  // namespace sortie::services
