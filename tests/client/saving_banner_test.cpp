// A session whose progress is not kept tells the player in the window, over whatever screen is up:
// from the first frame when the save is held back at start, and from the frame after a write
// fails during play. The shipped scenes run offscreen, as the window program runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/save_load.hpp"
#include "shipped_game.hpp"

namespace sortie::client {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view kBanner = "Progress is not being saved: ";

class SavingBannerTest : public ShippedGameTest {
  protected:
    /// The banner's text in the last frame, if it drew one.
    [[nodiscard]] std::optional<std::string> banner() const {
        for (const std::string& text : window_->texts_shown()) {
            if (text.starts_with(kBanner)) {
                return text;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] fs::path save_file() const { return data_.path() / core::kSaveFileName; }
};

TEST_F(SavingBannerTest, ASaveHeldBackAtStartIsShownOnTheFirstScreen) {
    fs::create_directory(save_file());  // neither readable as a save nor movable aside
    open_window();
    int frames = 0;
    while (core::SaveLoad::SavingFailure().empty() && frames < 10) {
        window_->frame();
        ++frames;
    }
    // The frame that loaded the progress shows it, long before a level can be played.
    ASSERT_EQ(engine().active_scene_name(), "SplashScreen") << "after " << frames << " frames";
    const auto shown = banner();
    ASSERT_TRUE(shown.has_value());
    EXPECT_THAT(*shown, HasSubstr("the save file " + save_file().string()));
    EXPECT_EQ(*shown, std::string(kBanner) + core::SaveLoad::SavingFailure());
}

TEST_F(SavingBannerTest, AWriteThatFailsDuringPlayBringsTheBannerUpOnTheNextFrame) {
    open_window();
    for (int frame = 0; frame < 30; ++frame) {
        window_->frame();
    }
    ASSERT_FALSE(banner().has_value()) << "shown while every write reached the disk";

    fs::remove(save_file());
    fs::create_directory(save_file());  // the next save cannot be put in its place
    core::SaveLoad::SaveProgress();
    ASSERT_THAT(core::SaveLoad::SavingFailure(), StartsWith("the save file could not be written"));
    window_->frame();
    const auto shown = banner();
    ASSERT_TRUE(shown.has_value());
    EXPECT_THAT(*shown, HasSubstr("the save file could not be written"));
}

}  // namespace
}  // namespace sortie::client
