#include "platform/storage/json.hpp"

#include <exception>

namespace sortie::storage {

std::optional<Json> parse_json(std::string_view text, std::string* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        if (error != nullptr) {
            *error = e.what();
        }
    } catch (...) {
        if (error != nullptr) {
            *error = "unknown error while parsing JSON";
        }
    }
    return std::nullopt;
}

std::string render_json(const Json& value) {
    return value.dump(4);
}

}  // namespace sortie::storage
