/*
 * Checks sha256_hex and sha256 against fixed digests, from the empty message up to a million
 * bytes, and checks that the raw bytes come in the order of the hex digits.
 */
#include "platform/storage/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sortie::storage {
namespace {

// FIPS 180-4 example vectors (NIST CSRC "Example Algorithms", SHA-256) and the empty message.
TEST(StorageSha256, EmptyString) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(StorageSha256, Abc) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// 56 bytes are 448 bits; with the padding bit and the 64-bit length that makes 513, one more than
// a 512-bit block holds.
TEST(StorageSha256, TwoBlockMessage448Bits) {
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(StorageSha256, OneMillionA) {
    EXPECT_EQ(sha256_hex(std::string(1'000'000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(StorageSha256, RawDigestMatchesHexMostSignificantDigitFirst) {
    const auto digest = sha256("abc");
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest[31], 0xad);
    // The explicit length 3 keeps the NUL byte; without it the string would end at "a".
    EXPECT_EQ(sha256_hex(std::string("a\0b", 3)).size(), 64u);
    EXPECT_NE(sha256_hex(std::string("a\0b", 3)), sha256_hex("a"));
}

}  // namespace
}  // namespace sortie::storage
