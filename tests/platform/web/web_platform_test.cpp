/*
 * Checks the platform's SHA-256 and its rename that refuses to overwrite. Digests are compared
 * with known values and then with OpenSSL's over pseudo-random input, while the rename runs on
 * real files in a temporary directory, so both its return value and the files left behind can be
 * checked.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/storage/rename_no_replace.hpp"
#include "platform/storage/sha256.hpp"
#include "read_text.hpp"
#include "temp_dir.hpp"

namespace sortie::storage {
namespace {

std::string openssl_hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::ostringstream hex;
    for (const unsigned char byte : digest) {
        hex << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 0x0F];
    }
    return hex.str();
}

TEST(WebSha256, MatchesTheStandardVectorsAndOpenSslAcrossBlockBoundaries) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::mt19937 random(7);
    // A block is 64 bytes and padding takes at least 9, so 55 bytes still fit one block and 56
    // spill into a second; 119 is the same edge one block later.
    for (const std::size_t size : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 128u, 4096u, 100000u}) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        EXPECT_EQ(sha256_hex(bytes), openssl_hex(bytes)) << size << " bytes";
    }
}

using sortie::testing::read_text;

TEST(WebRenameNoReplace, MovesToAFreeNameAndRefusesATakenOneLeavingBothFiles) {
    const testing::TempDir dir;
    // Each temporary stream closes at the end of its statement, so the text is written out before
    // the rename.
    std::ofstream(dir / "from") << "new";
    std::ofstream(dir / "taken") << "old";

    EXPECT_EQ(rename_no_replace(dir / "from", dir / "taken"), EEXIST);
    EXPECT_EQ(read_text(dir / "taken"), "old");
    EXPECT_EQ(read_text(dir / "from"), "new");

    EXPECT_EQ(rename_no_replace(dir / "from", dir / "free"), 0);
    EXPECT_EQ(read_text(dir / "free"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "from"));

    EXPECT_EQ(rename_no_replace(dir / "missing", dir / "elsewhere"), ENOENT);
}

}  // namespace
}  // namespace sortie::storage
