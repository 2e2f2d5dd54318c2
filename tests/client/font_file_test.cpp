#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "client/client.hpp"

namespace sortie::client {
namespace {

using ::testing::HasSubstr;

TEST(FontFile, SortieFontNamesTheFontAndOneThatCannotBeReadIsAClearError) {
    ::setenv("SORTIE_FONT", "/no/such/font.ttf", 1);
    try {
        (void)default_font_file();
        ADD_FAILURE() << "a missing font file was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("/no/such/font.ttf"));
        EXPECT_THAT(error.what(), HasSubstr("cannot be read"));
    }
    ::unsetenv("SORTIE_FONT");
    // Without it, the build's or fontconfig's DejaVu Sans, which the machines that build have.
    EXPECT_TRUE(std::filesystem::is_regular_file(default_font_file()));
}

}  // namespace
}  // namespace sortie::client
