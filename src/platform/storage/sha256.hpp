#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sortie::storage {

/// SHA-256 digest of `bytes` (Nettle).
[[nodiscard]] std::array<std::uint8_t, 32> sha256(std::string_view bytes);

/// The digest as 64 lower-case hex digits, most significant digit of each byte first.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace sortie::storage
