#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sortie::storage {

/// JSON value that keeps object members in insertion order.
using Json = nlohmann::ordered_json;

/// How deeply arrays and objects may nest in text we read. Everything that walks a parsed value
/// (copying, rendering, the scene loader) recurses, so deeper input is refused at the parse.
/// Scene trees use two levels per object generation, and the scene loader stops at 128
/// generations; this leaves room for that and is far from any stack limit.
inline constexpr std::size_t kMaxJsonDepth = 512;

/// Parses the whole of `text`. Never throws: on failure returns nullopt and, if `error` is given,
/// stores the reason there (the parser's message, e.g. "[json.exception.parse_error.101] parse
/// error at line 1, ...", or one of ours). Besides what the JSON grammar refuses, these are
/// failures: nesting deeper than kMaxJsonDepth, a NUL byte anywhere (the text must be read to its
/// last byte, not to the first NUL), and an object naming the same member twice (which of the
/// two would count is anyone's guess, so neither does).
[[nodiscard]] std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

/// `value.dump(4)`: four-space indentation, `"name": value`, LF line ends, no trailing newline.
/// For ASCII text this is what Python's `json.dumps(obj, indent=4)` prints; non-ASCII characters
/// are written as UTF-8 (Python's ensure_ascii=False). Throws nlohmann::json::type_error if a
/// string holds invalid UTF-8.
[[nodiscard]] std::string render_json(const Json& value);

}  // namespace sortie::storage
