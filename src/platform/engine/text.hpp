#pragma once

#include <string>
#include <string_view>

namespace sortie::engine {

/// `text` in double quotes, for messages that name an object path or a scene.
inline std::string in_quotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    out.append(text);
    out.push_back('"');
    return out;
}

}  // namespace sortie::engine
