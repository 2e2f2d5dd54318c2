#include "app/autoplay_options.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "game/content_dir.hpp"

namespace sortie::app {
namespace {

std::optional<std::int32_t> level_number(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

void AutoplayFlags::add_to(CLI::App& command) {
    command.add_option("--levels", levels_, "The levels to play, in order: A-B, or one level A")
        ->type_name("A-B")
        ->capture_default_str();
    command.add_option("--seed", seed_, "The run's random seed; the same seed plays the same run")
        ->type_name("N")
        ->capture_default_str();
    command.add_option("--skill", skill_, "How well the bot aims, from 0 to 1")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    command.add_option("--rounds", rounds_, "Play the levels through N times in one session")
        ->type_name("N")
        ->check(CLI::Range(1, 100'000))
        ->capture_default_str();
    command
        .add_option("--stop-after", stop_after_,
                    "End the run after N levels played, retries counted (0: no limit)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    command.add_flag("--json", json_,
                     "Log lines to standard error, one JSON object to standard output");
    command
        .add_option("--scenes", scene_dir_,
                    "Play the scene files of DIR instead of the shipped ones")
        ->type_name("DIR");
}

std::optional<std::string> AutoplayFlags::apply(AutoplayOptions& options) const {
    const std::string_view text = levels_;
    const auto dash = text.find('-');
    const auto first = level_number(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : level_number(text.substr(dash + 1));
    if (!first || !last || *last < *first) {
        return "--levels takes A-B with 1 <= A <= B (or a single level), not \"" + levels_ + "\"";
    }
    options.first_level = *first;
    options.last_level = *last;
    options.seed = seed_;
    options.skill = skill_;
    options.rounds = rounds_;
    options.stop_after = stop_after_;
    options.json = json_;
    options.scene_dir =
        scene_dir_.empty() ? game::default_scene_dir() : std::filesystem::path(scene_dir_);
    return std::nullopt;
}

bool display_present() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace sortie::app
