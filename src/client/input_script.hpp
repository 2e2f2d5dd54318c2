#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"

namespace sortie::client {

/// One scripted input, given to the window at the start of a frame as if a person did it.
/// Points are in reference-canvas units (1280 × 720) whatever the window's size.
struct ScriptEvent {
    enum class Kind {
        move,
        down,
        up,
        click,
        key_down,
        key_up,
        key_tap,
        touch_down,
        touch_move,
        touch_up,
        screenshot,
        quit,
        /// The pointer onto the live enemy nearest the player, as a player aiming would.
        aim
    };
    int frame = 1;
    Kind kind = Kind::move;
    engine::Vec2 point;
    /// The SDL name of a key ("W", "Escape", "F11", "Space").
    std::string key;
    std::filesystem::path file;
};

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Reads a script: one event a line, "<frame> <what> <arguments>", '#' starts a comment.
///   12 click 640 360        press and release at a point
///   12 down 640 360 / 14 up 640 360 / 13 move 700 360
///   20 key W down / 80 key W up / 30 key F tap
///   40 touch down 150 570 / 41 touch move 200 570 / 60 touch up 200 570
///   90 screenshot shots/menu.png      after that frame is drawn
///   95 quit
///   50 aim                            the pointer onto the nearest live enemy
/// Frames count from 1 and must not go backwards. Throws ScriptError naming the line.
[[nodiscard]] std::vector<ScriptEvent> parse_input_script(std::string_view text);
[[nodiscard]] std::vector<ScriptEvent> read_input_script(const std::filesystem::path& file);

}  // namespace sortie::client
