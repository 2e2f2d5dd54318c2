#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sortie::device {

/// The simulated phone behind the bridge.
struct DeviceProfile {
    int api_level = 29;
    bool has_vibrator = true;
    bool amplitude_control = true;
};

/// A platform class, found by its full name.
struct JavaClass {
    std::string name;
};

/// A platform object: its class and an id the bridge knows it by; id 0 is null.
struct JavaObject {
    std::string class_name;
    std::uint64_t id = 0;

    friend bool operator==(const JavaObject&, const JavaObject&) = default;
};

using JavaValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, std::string,
                               std::vector<std::int64_t>, std::vector<std::int32_t>, JavaObject>;

/// The platform threw: no such class, field or method, or an argument it refuses.
class BridgeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What the device's vibrator was made to do.
struct DeviceVibration {
    enum class Kind { one_shot, waveform, default_buzz };
    Kind kind = Kind::default_buzz;
    std::vector<std::int64_t> timings;
    std::vector<std::int32_t> amplitudes;
    std::int32_t repeat = -1;

    friend bool operator==(const DeviceVibration&, const DeviceVibration&) = default;
};

/// The engine's bridge to the platform's classes, on a simulated device. It knows the few classes
/// the game reaches and records every call made through it, in the form "Class.member(args)".
class AndroidBridge {
  public:
    /// The engine's own player class; its static "currentActivity" is the running activity.
    static constexpr std::string_view kPlayerClass = "org.sortie.engine.GamePlayer";
    static constexpr std::int32_t kDefaultAmplitude = -1;
    /// Effects and amplitude control exist from this API level on.
    static constexpr int kEffectsApiLevel = 26;

    /// The process's bridge; a fresh one, on the default profile, after each engine reset.
    static AndroidBridge& current();

    void set_profile(const DeviceProfile& profile) { profile_ = profile; }
    [[nodiscard]] const DeviceProfile& profile() const { return profile_; }

    /// Throws BridgeError for a class this device does not have.
    JavaClass find_class(std::string_view name);
    JavaValue get_static(const JavaClass& type, std::string_view field);
    JavaValue call_static(const JavaClass& type, std::string_view method,
                          const std::vector<JavaValue>& arguments);
    JavaValue call(const JavaObject& target, std::string_view method,
                   const std::vector<JavaValue>& arguments);
    /// The engine's default vibration: one short buzz of the device's own choosing.
    void default_vibration();

    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }
    [[nodiscard]] const std::vector<DeviceVibration>& vibrations() const { return vibrations_; }

  private:
    JavaObject make_object(std::string class_name);
    void record(std::string_view target, std::string_view member,
                const std::vector<JavaValue>& arguments, bool is_field = false);
    [[nodiscard]] bool has_effects() const { return profile_.api_level >= kEffectsApiLevel; }

    DeviceProfile profile_;
    std::uint64_t next_id_ = 1;
    JavaObject activity_;
    JavaObject vibrator_;
    std::map<std::uint64_t, DeviceVibration> effects_;
    std::vector<std::string> calls_;
    std::vector<DeviceVibration> vibrations_;
};

/// A value as a call record writes it: 100L, -1, true, "vibrator", [0L, 50L], null.
[[nodiscard]] std::string to_string(const JavaValue& value);

}  // namespace sortie::device
