/*
 * Turns a text of timed input lines into a list of events and stops with a ScriptError at the
 * first line that does not fit. Each line is cut at its comment, split at white space, and read as
 * frame, action and arguments. Frames may repeat but not go back, so the list is already in
 * playing order. Reading a file loads its whole text and hands it to the same parser.
 */
#include "client/input_script.hpp"

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sortie::client {
namespace {

// Any run of white space separates words, and a carriage return counts as such, so files with
// Windows line ends read the same.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The number must use up the whole word: "12" passes, while "12px" stops at the p and fails.
template <class T>
bool parse_number(const std::string& word, T& value) {
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && at == end;
}

}  // namespace

std::vector<ScriptEvent> parse_input_script(std::string_view text) {
    std::vector<ScriptEvent> events;
    int line_number = 0;
    int last_frame = 1;
    std::size_t start = 0;
    // A missing last newline makes `end` the text's size, and the step past it ends the loop. For
    // "a\nb" the starts are 0, 2 and then 4, which is beyond size 3.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in an editor.
        ++line_number;
        if (const std::size_t comment = line.find('#'); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        const std::vector<std::string> words = words_of(line);
        if (words.empty()) {
            continue;
        }
        const auto fail = [line_number](const std::string& why) {
            return ScriptError("input script line " + std::to_string(line_number) + ": " + why);
        };
        ScriptEvent event;
        if (!parse_number(words[0], event.frame) || event.frame < 1) {
            throw fail("a line starts with its frame number, 1 or more");
        }
        // An equal frame passes, so several lines can share one: 12, 12, 14 is fine, 14 then 12
        // throws.
        if (event.frame < last_frame) {
            throw fail("frame " + words[0] + " comes after frame " + std::to_string(last_frame));
        }
        last_frame = event.frame;
        if (words.size() < 2) {
            throw fail("nothing to do at frame " + words[0]);
        }
        const std::string& what = words[1];
        // `index` is where x stands, and y must be the last word: "move" passes 2 and needs four
        // words, "touch" passes 3 and needs five. The finite check is there because from_chars
        // also reads "inf" and "nan".
        const auto point_at = [&](std::size_t index) {
            engine::Vec2 point;
            if (words.size() != index + 2 || !parse_number(words[index], point.x) ||
                !parse_number(words[index + 1], point.y) || !std::isfinite(point.x) ||
                !std::isfinite(point.y)) {
                throw fail("\"" + what + "\" takes a point: two numbers");
            }
            return point;
        };
        using Kind = ScriptEvent::Kind;
        if (what == "move" || what == "down" || what == "up" || what == "click") {
            event.kind = what == "move"   ? Kind::move
                         : what == "down" ? Kind::down
                         : what == "up"   ? Kind::up
                                          : Kind::click;
            event.point = point_at(2);
        } else if (what == "touch") {
            const std::string phase = words.size() > 2 ? words[2] : "";
            if (phase != "down" && phase != "move" && phase != "up") {
                throw fail("\"touch\" is followed by down, move or up");
            }
            event.kind = phase == "down"   ? Kind::touch_down
                         : phase == "move" ? Kind::touch_move
                                           : Kind::touch_up;
            event.point = point_at(3);
        } else if (what == "key") {
            // Any length but four leaves the action empty and fails the next check, so words[2]
            // exists wherever it is read below.
            const std::string action = words.size() == 4 ? words[3] : "";
            if (action != "down" && action != "up" && action != "tap") {
                throw fail("\"key\" takes a key name and down, up or tap");
            }
            // Checked while reading, so a misspelt key is reported with its line instead of
            // turning up when the event is played.
            if (SDL_GetKeyFromName(words[2].c_str()) == SDLK_UNKNOWN) {
                throw fail("unknown key \"" + words[2] + "\"");
            }
            event.kind = action == "down" ? Kind::key_down
                         : action == "up" ? Kind::key_up
                                          : Kind::key_tap;
            event.key = words[2];
        } else if (what == "screenshot") {
            if (words.size() != 3) {
                throw fail("\"screenshot\" takes one file name (no spaces)");
            }
            event.kind = Kind::screenshot;
            event.file = words[2];
        } else if (what == "quit") {
            if (words.size() != 2) {
                throw fail("\"quit\" takes nothing");
            }
            event.kind = Kind::quit;
        } else if (what == "aim") {
            if (words.size() != 2) {
                throw fail("\"aim\" takes nothing");
            }
            event.kind = Kind::aim;
        } else {
            throw fail("unknown input \"" + what + "\"");
        }
        events.push_back(std::move(event));
    }
    return events;
}

std::vector<ScriptEvent> read_input_script(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw ScriptError("cannot read the input script " + file.string());
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return parse_input_script(text.str());
}

}  // namespace sortie::client
