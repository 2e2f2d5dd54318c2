/*
 * Simulates the Android classes needed for vibration, answering class, field and method lookups by
 * name and throwing BridgeError with Java-style exception text when one does not fit. Callers
 * normally look up a class, read the activity from the player class, ask it for the vibrator,
 * build an effect and pass that to the vibrator. Each request is logged before it is checked, so
 * refused ones show up in the call record too. The device profile decides which classes and
 * methods exist and whether a vibration takes place, and objects are recognised by the ids this
 * bridge gave them.
 */
#include "platform/device/android_bridge.hpp"

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/engine/class_wide_reset.hpp"

namespace sortie::device {
namespace {

constexpr std::string_view kVersionClass = "android.os.Build$VERSION";
constexpr std::string_view kEffectClass = "android.os.VibrationEffect";
constexpr std::string_view kActivityClass = "android.app.Activity";
constexpr std::string_view kVibratorClass = "android.os.Vibrator";
constexpr std::int32_t kMaxAmplitude = 255;

// Holds the one bridge behind a function-local static, so it is constructed on first use,
// whichever of the reset hook or current() gets there first.
std::unique_ptr<AndroidBridge>& running_bridge() {
    static std::unique_ptr<AndroidBridge> bridge;
    return bridge;
}

// Runs for its side effect at static initialisation. A reset destroys the bridge, so references
// obtained from current() before it must not be used afterwards.
const bool registered = engine::register_class_wide_reset([] { running_bridge().reset(); });

// Yields null both for a missing argument and for one of another type. Nothing is converted: an
// int32 where an int64 is expected counts as a mismatch.
template <class T>
const T* argument(const std::vector<JavaValue>& arguments, std::size_t index) {
    return index < arguments.size() ? std::get_if<T>(&arguments[index]) : nullptr;
}

[[noreturn]] void no_such(std::string_view what, std::string_view owner, std::string_view name) {
    throw BridgeError("java.lang.NoSuchMethodError: no " + std::string(what) + " " +
                      std::string(name) + " in " + std::string(owner));
}

[[noreturn]] void illegal_argument(std::string_view why) {
    throw BridgeError("java.lang.IllegalArgumentException: " + std::string(why));
}

// The default marker, -1, passes in either mode; zero passes only where the caller allows it, as
// waveforms do for their silent steps.
bool valid_amplitude(std::int32_t amplitude, bool zero_allowed) {
    return amplitude == AndroidBridge::kDefaultAmplitude ||
           (amplitude >= (zero_allowed ? 0 : 1) && amplitude <= kMaxAmplitude);
}

}  // namespace

std::string to_string(const JavaValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return held ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return std::to_string(held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(held) + "L";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + held + "\"";
            } else if constexpr (std::is_same_v<T, JavaObject>) {
                return held.id == 0 ? "null" : held.class_name + "@" + std::to_string(held.id);
            } else {
                // Only the two array types reach this branch; a new JavaValue alternative would
                // land here too unless given its own case.
                std::string text = "[";
                for (std::size_t i = 0; i < held.size(); ++i) {
                    // Wrapping each element as a JavaValue reuses the scalar rules, so 64-bit
                    // elements keep their suffix: {0, 50} becomes [0L, 50L].
                    text += (i == 0 ? "" : ", ") + to_string(JavaValue(held[i]));
                }
                return text + "]";
            }
        },
        value);
}

AndroidBridge& AndroidBridge::current() {
    if (running_bridge() == nullptr) {
        running_bridge() = std::make_unique<AndroidBridge>();
    }
    return *running_bridge();
}

// One counter serves every kind of object, so ids are unique within a bridge. It starts at 1
// because 0 means null.
JavaObject AndroidBridge::make_object(std::string class_name) {
    return {std::move(class_name), next_id_++};
}

void AndroidBridge::record(std::string_view target, std::string_view member,
                           const std::vector<JavaValue>& arguments, bool is_field) {
    std::string line = std::string(target) + "." + std::string(member);
    if (!is_field) {
        line += "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            line += (i == 0 ? "" : ", ") + to_string(arguments[i]);
        }
        line += ")";
    }
    calls_.push_back(std::move(line));
}

JavaClass AndroidBridge::find_class(std::string_view name) {
    record("bridge", "findClass", {std::string(name)});
    // The effect class depends on the API level: at 25 the lookup throws, at 26 it succeeds.
    const bool known =
        name == kVersionClass || name == kPlayerClass || (name == kEffectClass && has_effects());
    if (!known) {
        throw BridgeError("java.lang.ClassNotFoundException: " + std::string(name));
    }
    return {std::string(name)};
}

JavaValue AndroidBridge::get_static(const JavaClass& type, std::string_view field) {
    record(type.name, field, {}, true);
    if (type.name == kVersionClass && field == "SDK_INT") {
        return std::int32_t{profile_.api_level};
    }
    if (type.name == kPlayerClass && field == "currentActivity") {
        // Made on first read and then kept, so repeated reads give the same id and call() can
        // recognise the activity by comparison.
        if (activity_.id == 0) {
            activity_ = make_object(std::string(kActivityClass));
        }
        return activity_;
    }
    if (type.name == kEffectClass && field == "DEFAULT_AMPLITUDE") {
        return kDefaultAmplitude;
    }
    no_such("field", type.name, field);
}

JavaValue AndroidBridge::call_static(const JavaClass& type, std::string_view method,
                                     const std::vector<JavaValue>& arguments) {
    record(type.name, method, arguments);
    if (type.name != kEffectClass) {
        no_such("static method", type.name, method);
    }
    DeviceVibration effect;
    if (method == "createOneShot" && arguments.size() == 2) {
        const auto* milliseconds = argument<std::int64_t>(arguments, 0);
        const auto* amplitude = argument<std::int32_t>(arguments, 1);
        // Wrong argument types are reported as a missing method, since Java picks a method by its
        // signature; bad values of the right type are illegal arguments instead.
        if (milliseconds == nullptr || amplitude == nullptr) {
            no_such("static method", type.name, method);
        }
        if (*milliseconds <= 0) {
            illegal_argument("timing must be positive");
        }
        if (!valid_amplitude(*amplitude, false)) {
            illegal_argument("amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255");
        }
        effect = {DeviceVibration::Kind::one_shot, {*milliseconds}, {*amplitude}, -1};
    } else if (method == "createWaveform" && (arguments.size() == 2 || arguments.size() == 3)) {
        const auto* timings = argument<std::vector<std::int64_t>>(arguments, 0);
        const auto* amplitudes =
            arguments.size() == 3 ? argument<std::vector<std::int32_t>>(arguments, 1) : nullptr;
        // The repeat index comes last in both forms: position 1 of two arguments, position 2 of
        // three.
        const auto* repeat = argument<std::int32_t>(arguments, arguments.size() - 1);
        if (timings == nullptr || repeat == nullptr ||
            (arguments.size() == 3 && amplitudes == nullptr)) {
            no_such("static method", type.name, method);
        }
        // With three timings, -1 (no repeat) to 2 are accepted; with none, only -1 is. The size is
        // cast to signed because in an unsigned comparison -1 would become huge and be refused.
        if (*repeat < -1 || *repeat >= static_cast<std::int32_t>(timings->size())) {
            illegal_argument("repeat index out of range");
        }
        if (amplitudes != nullptr) {
            if (amplitudes->size() != timings->size()) {
                illegal_argument("timing and amplitude arrays must be of equal length");
            }
            for (const std::int32_t amplitude : *amplitudes) {
                if (!valid_amplitude(amplitude, true)) {
                    illegal_argument("amplitudes must all be DEFAULT_AMPLITUDE or in [0, 255]");
                }
            }
        }
        effect = {DeviceVibration::Kind::waveform, *timings,
                  amplitudes != nullptr ? *amplitudes : std::vector<std::int32_t>{}, *repeat};
    } else {
        no_such("static method", type.name, method);
    }
    // Reached only once every check has passed, so a refused effect uses up no id.
    const JavaObject object = make_object(std::string(kEffectClass));
    // The returned object carries just a class name and id; the effect's content stays here for
    // vibrate to find.
    effects_[object.id] = std::move(effect);
    return object;
}

JavaValue AndroidBridge::call(const JavaObject& target, std::string_view method,
                              const std::vector<JavaValue>& arguments) {
    record(target.class_name.empty() ? "null" : target.class_name, method, arguments);
    // Must come before the comparisons below: until the activity and vibrator are made, their
    // fields hold id 0 and a null target would equal them.
    if (target.id == 0) {
        throw BridgeError("java.lang.NullPointerException: " + std::string(method) +
                          " on a null object");
    }
    if (target == activity_ && method == "getSystemService") {
        const auto* service = argument<std::string>(arguments, 0);
        if (service == nullptr || *service != "vibrator") {
            // An unknown service gives a null object rather than an error; the exception comes
            // when something is called on it.
            return JavaObject{};
        }
        if (vibrator_.id == 0) {
            vibrator_ = make_object(std::string(kVibratorClass));
        }
        return vibrator_;
    }
    if (target == vibrator_ && arguments.empty()) {
        if (method == "hasVibrator") {
            return profile_.has_vibrator;
        }
        // Below the effects API level this falls through to the missing-method error instead of
        // answering false.
        if (method == "hasAmplitudeControl" && has_effects()) {
            return profile_.has_vibrator && profile_.amplitude_control;
        }
        if (method == "cancel") {
            return {};
        }
    }
    if (target == vibrator_ && method == "vibrate" && has_effects() && arguments.size() == 1) {
        const auto* effect = argument<JavaObject>(arguments, 0);
        // Looked up by id alone, so any object that is not a stored effect, null included, is
        // refused.
        const auto found = effect != nullptr ? effects_.find(effect->id) : effects_.end();
        if (found == effects_.end()) {
            illegal_argument("vibrate needs a VibrationEffect");
        }
        if (profile_.has_vibrator) {
            // Stores a copy and keeps the effect, so the same object can be played again. Without
            // a vibrator the call still succeeds but adds nothing.
            vibrations_.push_back(found->second);
        }
        return {};
    }
    no_such("method", target.class_name, method);
}

// Needs no effect object, so it works at every API level.
void AndroidBridge::default_vibration() {
    record("engine", "defaultVibration", {});
    if (profile_.has_vibrator) {
        vibrations_.push_back({DeviceVibration::Kind::default_buzz, {}, {}, -1});
    }
}

}  // namespace sortie::device
