#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sortie::core {

// Every key the game's own code keeps in the preference store, with the value a read returns while
// the key is missing. All of them hold 32-bit ints.

inline constexpr std::string_view kCoins = "coins";
inline constexpr std::int32_t kCoinsDefault = 0;

/// The highest unlocked level; level selection creates it with 1.
inline constexpr std::string_view kCurrentlevel = "Currentlevel";
inline constexpr std::int32_t kCurrentlevelDefault = 0;

/// Guns 1 to 7 are owned (1) or not (0) under "Gun1" ... "Gun7".
inline constexpr int kFirstGun = 1;
inline constexpr int kLastGun = 7;
inline constexpr std::int32_t kGunDefault = 0;
[[nodiscard]] inline std::string GunKey(int n) {
    return "Gun" + std::to_string(n);
}

inline constexpr std::string_view kSelectedGun = "SelectedGun";
inline constexpr std::int32_t kSelectedGunDefault = 0;

inline constexpr std::string_view kMuted = "Muted";
inline constexpr std::int32_t kMutedDefault = 0;

/// Set to 100 once the landing intro has been played.
inline constexpr std::string_view kCurrentlevelsss = "Currentlevelsss";
inline constexpr std::int32_t kCurrentlevelsssDefault = 0;

/// Advertising consent: given when 1.
inline constexpr std::string_view kGDPR = "GDPR";
inline constexpr std::int32_t kGDPRDefault = 1;

struct KnownPreference {
    std::string key;
    std::int32_t read_default;
};

/// Every key above in table order, the guns in number order.
[[nodiscard]] inline const std::vector<KnownPreference>& known_preferences() {
    static const std::vector<KnownPreference> table = [] {
        std::vector<KnownPreference> keys{{std::string(kCoins), kCoinsDefault},
                                          {std::string(kCurrentlevel), kCurrentlevelDefault}};
        for (int gun = kFirstGun; gun <= kLastGun; ++gun) {
            keys.push_back({GunKey(gun), kGunDefault});
        }
        keys.push_back({std::string(kSelectedGun), kSelectedGunDefault});
        keys.push_back({std::string(kMuted), kMutedDefault});
        keys.push_back({std::string(kCurrentlevelsss), kCurrentlevelsssDefault});
        keys.push_back({std::string(kGDPR), kGDPRDefault});
        return keys;
    }();
    return table;
}

}  // namespace sortie::core
