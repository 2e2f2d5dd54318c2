#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sortie::storage {

/// JSON value that keeps object members in insertion order.
using Json = nlohmann::ordered_json;

/// Parses `text`. Never throws: on failure returns nullopt and, if `error` is given, stores the
/// parser's message there (e.g. "[json.exception.parse_error.101] parse error at line 1, ...").
[[nodiscard]] std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

/// `value.dump(4)`: four-space indentation, `"name": value`, LF line ends, no trailing newline.
/// For ASCII text this is what Python's `json.dumps(obj, indent=4)` prints; non-ASCII characters
/// are written as UTF-8 (Python's ensure_ascii=False). Throws nlohmann::json::type_error if a
/// string holds invalid UTF-8.
[[nodiscard]] std::string render_json(const Json& value);

}  // namespace sortie::storage
