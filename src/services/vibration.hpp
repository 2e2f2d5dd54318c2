#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/device/android_bridge.hpp"

namespace sortie::services {

/// The device's vibrator, reached through the engine's bridge to the platform's classes. Where the
/// device cannot shape a vibration (no amplitude control, or an API level before effects), the
/// engine's default buzz stands in for it. No call reports an error to its caller.
class Vibration {
  public:
    /// Filled on first use of the class.
    static std::int32_t apiLevel;
    static std::int32_t defaultAmplitude;

    /// One vibration of the given length at the default amplitude.
    static void Vibrate(std::int64_t milliseconds);
    static void CreateOneShot(std::int64_t milliseconds, std::int32_t amplitude);
    /// `repeat` is an index into `timings`, or -1 for no repeat.
    static void CreateWaveform(std::vector<std::int64_t> timings, std::int32_t repeat);
    static void CreateWaveform(std::vector<std::int64_t> timings,
                               std::vector<std::int32_t> amplitudes, std::int32_t repeat);
    static void CreateVibrationEffect(std::string_view function,
                                      std::vector<device::JavaValue> arguments);
    [[nodiscard]] static bool HasVibrator();
    [[nodiscard]] static bool HasAmplituideControl();
    static void Cancel();
    [[nodiscard]] static bool isAndroid() { return true; }

    /// Lengths of the vibrations asked for through Vibrate since the engine was last reset, oldest
    /// first.
    [[nodiscard]] static const std::vector<std::int64_t>& vibrations();
};

}  // namespace sortie::services
