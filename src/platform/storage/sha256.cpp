#include "platform/storage/sha256.hpp"

#include <nettle/sha2.h>

namespace sortie::storage {

// Nettle hashes with no set-up: OpenSSL looked the algorithm up in its provider tables first,
// which cost more than the rest of `sortie state` together. The browser build has no OpenSSL
// either, and gets Nettle built from Debian's source.
std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    sha256_ctx context{};
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::array<std::uint8_t, 32> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

std::string sha256_hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto digest = sha256(bytes);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace sortie::storage
