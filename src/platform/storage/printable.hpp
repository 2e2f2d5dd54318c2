#pragma once

#include <string>
#include <string_view>

namespace sortie::storage {

/// `text` safe to print on a terminal or in a log line: printable ASCII stays, a backslash is
/// doubled, and every other byte (control characters, escape sequences, bytes of other scripts)
/// is written as "\xNN".
[[nodiscard]] inline std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        }
    }
    return shown;
}

}  // namespace sortie::storage
