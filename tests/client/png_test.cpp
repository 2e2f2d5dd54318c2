/*
 * Writes a small picture to disk and reads it back, comparing size, pixels and file permissions,
 * then checks that bad input throws std::runtime_error. Each test works in its own temporary
 * directory.
 */
#include "client/png.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.hpp"

namespace sortie::client {
namespace {

TEST(PngTest, WritesPixelsThatReadBackExactly) {
    const testing::TempDir dir;
    Picture picture;
    picture.width = 3;
    picture.height = 2;
    for (int i = 0; i < 6; ++i) {
        picture.rgba.insert(picture.rgba.end(), {static_cast<std::uint8_t>(i * 40), 7,
                                                 static_cast<std::uint8_t>(255 - i), 200});
    }
    write_png(dir.path() / "p.png", picture);
    const Picture back = read_png(dir.path() / "p.png");
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, picture.rgba);
    // Pixel (2, 1) is number 1 * 3 + 2 = 5, so its bytes are 200, 7, 250 and 200, packed with red
    // in the highest byte.
    EXPECT_EQ(back.pixel(2, 1), 0xC807FAC8U);
    // Column 3 is past the right edge and reads as 0, not as the first pixel of the next row.
    EXPECT_EQ(back.pixel(3, 0), 0U);
    const auto mode = std::filesystem::status(dir.path() / "p.png").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "owner-only, as every file the game makes";
}

TEST(PngTest, RefusesWhatItCannotWriteOrRead) {
    const testing::TempDir dir;
    EXPECT_THROW(write_png(dir.path() / "empty.png", Picture{}), std::runtime_error);
    std::ofstream(dir.path() / "junk.png") << "not a picture";
    EXPECT_THROW((void)read_png(dir.path() / "junk.png"), std::runtime_error);
    EXPECT_THROW((void)read_png(dir.path() / "missing.png"), std::runtime_error);
}

}  // namespace
}  // namespace sortie::client
