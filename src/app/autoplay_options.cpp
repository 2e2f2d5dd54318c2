/*
 * Turns the autoplay command line into AutoplayOptions and tells whether the environment names a
 * display. CLI11 stores the parsed values in the members of AutoplayFlags, so add_to comes first,
 * then the parse, then apply. Simple ranges are checked during the parse, while the level range
 * waits for apply because its upper bound depends on the scene directory.
 */
#include "app/autoplay_options.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "app/scene_levels.hpp"
#include "game/content_dir.hpp"

namespace sortie::app {

// The command keeps references to the members, so this object must stay alive and in place until
// parsing is over. The empty descriptions keep the ranges out of the help text; the checks still
// run.
void AutoplayFlags::add_to(CLI::App& command) {
    command
        .add_option("--levels", levels_,
                    "Play levels A to B in order, or the one level A (default: 1-3)")
        ->type_name("A-B");
    command
        .add_option("--seed", seed_,
                    "The run's random seed (default: 1); the same seed plays the same run, log "
                    "lines included")
        ->type_name("N");
    command
        .add_option("--skill", skill_,
                    "How well the bot aims, from 0 (wildly) to 1 (dead on); default 0.7")
        ->type_name("S")
        ->check(CLI::Range(0.0, 1.0).description(""));
    command
        .add_option("--rounds", rounds_,
                    "Play the levels through N times in one session, each round from the main "
                    "menu (default: 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 100'000).description(""));
    command
        .add_option("--stop-after", stop_after_,
                    "End the run after N level attempts, retries counted (default: 0, no limit)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber.description(""));
    command.add_flag("--json", json_, "Print the summary as one JSON object instead of a table");
    command
        .add_option("--scene-dir", scene_dir_,
                    "Play the scene files in DIR instead of the shipped ones")
        ->type_name("DIR");
}

std::optional<std::string> AutoplayFlags::apply(AutoplayOptions& options) const {
    const auto range = parse_level_range(levels_);
    if (!range) {
        return "--levels takes A-B with 1 <= A <= B (or a single level), not \"" + levels_ + "\"";
    }
    const auto [first, last] = *range;
    options.scene_dir =
        scene_dir_.empty() ? game::default_scene_dir() : std::filesystem::path(scene_dir_);
    // Without a known level count the upper bound goes unchecked. With a count of 10, "8-12" is
    // refused because 12 > 10, while "8-10" passes.
    if (const auto shipped = shipped_level_count(options.scene_dir); shipped && last > *shipped) {
        return "--levels " + levels_ + " goes beyond the levels of " +
               (options.scene_dir / "GamePlay.json").string() + ", which has levels 1-" +
               std::to_string(*shipped);
    }
    // data_dir, progress and log are left untouched, so the caller has to fill them.
    options.first_level = first;
    options.last_level = last;
    options.seed = seed_;
    options.skill = skill_;
    options.rounds = rounds_;
    options.stop_after = stop_after_;
    options.json = json_;
    return std::nullopt;
}

bool display_present() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace sortie::app
