#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sortie::client {

/// Mono samples, -1..1.
using Samples = std::vector<float>;

/// One generated sound: its samples and whether it is made to loop without a seam.
struct Sound {
    Samples samples;
    bool loops = false;
};

// The game's sounds are made here, from oscillators, noise and envelopes, the same every run.
// Each name below is a sound of its own:
//
//   shots, one per gun:  "shot_sidearm", "shot_pistol", "shot_carbine", "shot_shotgun",
//                        "shot_rifle", "shot_marksman", "shot_machine_gun",
//                        "shot_grenade_launcher", "shot_rail_gun"
//   the fight:           "hit", "headshot", "kill", "pain", "pickup", "coin", "low_health"
//   the screens:         "click", "win" (the scenes' "level_complete"), "loss" ("level_failed"),
//                        "typing", "countdown", "menu_welcome", "menu_reminder"
//   loops:               "menu_theme" (the menus' music), "battle_theme" (the levels' music),
//                        "city_ambience"
//
// Any other name gets a short chime of a pitch of its own, so a clip a scene names is never
// silent.

/// Makes the sound of a name at `sample_rate` samples a second (8000 to 192000).
[[nodiscard]] Sound synthesise(std::string_view name, int sample_rate);

/// Whether `name` is one of the sounds listed above (or a scene clip that stands for one).
[[nodiscard]] bool is_known_sound(std::string_view name);

/// The music loops: the menus' and the levels'.
inline constexpr std::string_view kMenuMusic = "menu_theme";
inline constexpr std::string_view kLevelMusic = "battle_theme";

/// Whether `name` is a music loop: one plays at a time (see AudioMixer).
[[nodiscard]] bool is_music(std::string_view name);

/// The shot of a gun sprite: "gun_rifle" shoots "shot_rifle".
[[nodiscard]] std::string shot_sound_of(std::string_view gun_sprite);

/// Writes 16-bit mono PCM WAV, to listen to or measure a sound. Throws std::runtime_error.
void save_wav(const std::filesystem::path& file, std::span<const float> samples, int sample_rate);

}  // namespace sortie::client
