#include "platform/storage/sha256.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/storage/storage_error.hpp"

namespace sortie::storage {

namespace {

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const noexcept { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

[[noreturn]] void fail(const char* step) {
    std::string message = "sha256: OpenSSL ";
    message += step;
    message += " failed";
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        message += ": ";
        message += reason;
    }
    ERR_clear_error();
    throw StorageError(message);
}

struct MdFree {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};

/// OpenSSL looks an algorithm up in its provider tables on every implicit fetch, which costs more
/// than hashing a save; fetch it once for the process.
const EVP_MD* sha256_algorithm() {
    static const std::unique_ptr<EVP_MD, MdFree> algorithm(
        EVP_MD_fetch(nullptr, "SHA256", nullptr));
    if (!algorithm) {
        fail("EVP_MD_fetch");
    }
    return algorithm.get();
}

/// One context per thread, reset by each digest instead of allocated for it.
EVP_MD_CTX* thread_context() {
    thread_local const MdCtx context(EVP_MD_CTX_new());
    if (!context) {
        fail("EVP_MD_CTX_new");
    }
    return context.get();
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    EVP_MD_CTX* ctx = thread_context();
    if (EVP_DigestInit_ex(ctx, sha256_algorithm(), nullptr) != 1) {
        fail("EVP_DigestInit_ex");
    }
    if (!bytes.empty() && EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1) {
        fail("EVP_DigestUpdate");
    }
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1) {
        fail("EVP_DigestFinal_ex");
    }
    if (length != digest.size()) {
        throw StorageError("sha256: OpenSSL returned a digest of unexpected length");
    }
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
