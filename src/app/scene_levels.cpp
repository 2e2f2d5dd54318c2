/*
 * Gets level numbers from two sources: a typed range and the game play scene file. The level
 * counter parses the scene through a filter that drops unneeded keys, then searches each object's
 * tree for the controller and reads its level list. Both public functions return an empty optional
 * for input they cannot use.
 */
#include "app/scene_levels.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>

#include "platform/storage/json.hpp"

namespace sortie::app {
namespace {

// Looks at an object's own components before its children, depth first, and returns the first
// match or null. The pointer leads into the JSON passed in, so it is valid only while that
// document lives unchanged.
const storage::Json* find_component(const storage::Json& object, std::string_view type) {
    if (const auto components = object.find("components");
        components != object.end() && components->is_array()) {
        for (const storage::Json& component : *components) {
            if (const auto named = component.is_object() ? component.find("type") : component.end();
                named != component.end() && named->is_string() &&
                named->get_ref<const std::string&>() == type) {
                return &component;
            }
        }
    }
    if (const auto children = object.find("children");
        children != object.end() && children->is_array()) {
        for (const storage::Json& child : *children) {
            if (const storage::Json* found =
                    child.is_object() ? find_component(child, type) : nullptr) {
                return found;
            }
        }
    }
    return nullptr;
}

std::optional<std::int32_t> level_number(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> parse_level_range(std::string_view text) {
    const auto dash = text.find('-');
    // Without a dash, `substr` takes the whole text, so "5" becomes 5 to 5. "2-4" becomes 2 to 4,
    // while "4-2", "-3" and "2-" are refused.
    const auto first = level_number(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : level_number(text.substr(dash + 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    return std::pair{*first, *last};
}

std::optional<std::int32_t> shipped_level_count(const std::filesystem::path& scene_dir) {
    std::ifstream in(scene_dir / "GamePlay.json", std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Only the way to the controller's level list is kept; the rest of the scene (most of the
    // file: every level's waves, the templates) is read past without being built.
    const auto wanted = [](int /*depth*/, storage::Json::parse_event_t event,
                           storage::Json& parsed) {
        // Returning false for a key drops its value too, so every key on the way to the level
        // list, and each one read below, must be named here.
        if (event != storage::Json::parse_event_t::key) {
            return true;
        }
        const auto& key = parsed.get_ref<const std::string&>();
        return key == "objects" || key == "components" || key == "children" || key == "type" ||
               key == "Levels" || key == "PlayableLevels";
    };
    // With exceptions turned off, malformed text yields a discarded value, which fails the object
    // test below.
    const storage::Json scene = storage::Json::parse(in, wanted, false);
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
        return std::nullopt;
    }
    for (const storage::Json& object : scene["objects"]) {
        const storage::Json* controller =
            object.is_object() ? find_component(object, "GameController") : nullptr;
        if (controller == nullptr || !controller->contains("Levels") ||
            !(*controller)["Levels"].is_array()) {
            continue;
        }
        auto count = static_cast<std::int32_t>((*controller)["Levels"].size());
        if (const auto playable = controller->find("PlayableLevels");
            playable != controller->end() && playable->is_number_integer()) {
            // This can lower the count but not raise it: 10 levels with 6 playable give 6, with 20
            // playable still 10. A negative number ends as 0.
            count = std::min(count, playable->get<std::int32_t>());
        }
        return std::max(count, 0);
    }
    return std::nullopt;
}

}  // namespace sortie::app
