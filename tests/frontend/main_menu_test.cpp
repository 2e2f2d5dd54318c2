/*
 * Builds a small menu scene in a hosted engine, calls MainMenu's button handlers directly and
 * checks what they leave behind: preferences, the save file, played clips, opened links, panel
 * states and the quit request. SetUp registers the scene builders, and enter_menu loads the menu
 * and runs the frames it needs before a test may touch it. Music::Instance and the preferences
 * carry over from one scene to the next, so several tests leave the menu and return to see what
 * survives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "core/save_load.hpp"
#include "frontend/main_menu.hpp"
#include "frontend/music.hpp"
#include "frontend_test.hpp"
#include "platform/device/link_opener.hpp"
#include "platform/engine/audio.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"
#include "services/information_provider.hpp"

namespace sortie::frontend {
namespace {

class MainMenuTest : public testing::FrontendTest {
  protected:
    /// The menu scene: the menu with its two sounds and panels, and a music object.
    static void build_menu(engine::Engine& world) {
        engine::SceneObject& root = world.create_object("Menu");
        // Music sits on its own root object, not under Menu. Each load of the scene makes another
        // one, which gives the repeated-visit test duplicates to look for.
        world.create_object("Music").add_component<Music>();
        auto& menu = root.add_component<MainMenu>();
        auto sound = [&](const char* name, const char* clip) {
            auto& source = world.create_object(name, &root).add_component<engine::AudioSource>();
            source.clip = {clip};
            return engine::Ref<engine::AudioSource>(source);
        };
        // The field names run against the playing order: mainMenu1 holds the clip heard at 9 s and
        // mainMenu the one heard at 42 s.
        menu.mainMenu = sound("Second", "menu-second");
        menu.mainMenu1 = sound("First", "menu-first");
        menu.Loading = world.create_object("Loading", &root);
        // Loading starts hidden so that a test can see PlayBtn show it. Help and Exit are left as
        // created, so the start-up test can see the menu hide them.
        menu.Loading->set_active(false);
        menu.HelpScreen = world.create_object("Help", &root);
        menu.ExitDialogue = world.create_object("Exit", &root);
        menu.RateUsPanel = world.create_object("Rate", &root);
        menu.PrivacyPannel = world.create_object("Privacy", &root);
    }

    void SetUp() override {
        FrontendTest::SetUp();
        host().scenes().add("MainMenu", build_menu);
        host().scenes().add("Elsewhere", [](engine::Engine&) {});
    }

    // The returned reference belongs to the scene just loaded; call this again after a scene
    // change instead of keeping the old one.
    MainMenu& enter_menu() {
        engine::SceneLoader::load("MainMenu");
        engine().step();  // the scene replaced at the end of this frame
        engine().step();  // its first run
        return *engine().find_object_of_type<MainMenu>();
    }

    // Lists clips from the whole engine in playing order, not per visit, so a test that enters the
    // menu twice has to clear the record in between.
    [[nodiscard]] std::vector<std::string> clips_played() const {
        std::vector<std::string> clips;
        for (const auto& play : engine().audio().plays()) {
            clips.push_back(play.clip);
        }
        return clips;
    }
};

TEST_F(MainMenuTest, StartUpRestoresClockAndAudioAndHidesTheHelpPanels) {
    // A stopped clock and paused audio are set up first, so the checks below can pass only if
    // entering the menu restores both.
    engine::Time::set_scale(0.0f);
    engine::AudioListener::set_paused(true);
    MainMenu& menu = enter_menu();

    EXPECT_EQ(engine::Time::scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::paused());
    EXPECT_TRUE(core::GameManager::Instance().Initialized);
    EXPECT_FALSE(menu.HelpScreen->active_self());
    EXPECT_FALSE(menu.ExitDialogue->active_self());

    menu.PlayBtn();
    EXPECT_TRUE(menu.Loading->active_self());
}

TEST_F(MainMenuTest, MenuSoundsPlayAtNineAndFortyTwoSecondsOfEachVisit) {
    enter_menu();
    // The steps straddle each moment: 8.9 s is silent and 9.1 s has the first clip, then 41.9 s
    // still has one and 42.1 s has two. The last 60 s show that the sequence does not repeat.
    run_for(8.9);
    EXPECT_TRUE(clips_played().empty());
    run_for(0.2);
    EXPECT_EQ(clips_played(), std::vector<std::string>{"menu-first"});
    run_for(32.8);
    EXPECT_EQ(clips_played().size(), 1U);
    run_for(0.2);
    EXPECT_EQ(clips_played(), (std::vector<std::string>{"menu-first", "menu-second"}));
    run_for(60.0);
    EXPECT_EQ(clips_played().size(), 2U);

    // A visit cut short after 20 s plays only the first sound; the sequence goes with the scene.
    host().clear_sound_plays();
    enter_menu();
    run_for(20.0);
    engine::SceneLoader::load("Elsewhere");
    run_for(60.0);
    EXPECT_EQ(clips_played(), std::vector<std::string>{"menu-first"});
}

TEST_F(MainMenuTest, ThreeVisitsKeepTheFirstMusicObjectOnly) {
    enter_menu();
    const engine::Ref<Music> first = Music::Instance;
    for (int visit = 0; visit < 2; ++visit) {
        engine::SceneLoader::load("Elsewhere");
        // A load takes effect at the end of a frame, so this step completes the move to Elsewhere
        // before the menu is requested again.
        engine().step();
        enter_menu();
    }
    EXPECT_EQ(engine().find_objects_of_type<Music>().size(), 1U);
    // The equality below would also hold for two empty references, so this check is needed beside
    // it.
    EXPECT_TRUE(first);
    EXPECT_EQ(Music::Instance, first);
}

TEST_F(MainMenuTest, ToggleSoundsFlipsTheStoredSwitch) {
    enter_menu();
    Music& music = *Music::Instance;
    music.ToggleSounds();
    // The fallback of -1 differs from both stored values, so a missing key cannot pass for 0 or 1.
    EXPECT_EQ(prefs().get_int("Muted", -1), 1);
    music.ToggleSounds();
    EXPECT_EQ(prefs().get_int("Muted", -1), 0);
}

TEST_F(MainMenuTest, ResetStartsTheSaveAfreshAndKeepsCoinsGunsAndLevels) {
    MainMenu& menu = enter_menu();
    // The record is changed and written to disk first, so the reset has old values to replace in
    // memory and in the file. Its 900 coins are separate from the 640 in the preferences, which
    // must survive.
    core::SaveData::Instance->Level = 5;
    core::SaveData::Instance->Coins = 900;
    core::SaveLoad::SaveProgress();
    prefs().set_int(core::kCoins, 640);
    prefs().set_int(core::GunKey(3), 1);
    prefs().set_int(core::kCurrentlevel, 7);

    menu.ResetSaveData();

    ASSERT_NE(core::SaveData::Instance, nullptr);
    // The comparison covers the hash, which a default record would not share, so it is copied from
    // the live one. Whether the stored hash is right is left to the file inspection below.
    EXPECT_EQ(*core::SaveData::Instance, [] {
        core::SaveData fresh;
        fresh.hashOfSaveData = core::SaveData::Instance->hashOfSaveData;
        return fresh;
    }());
    const core::SaveInspection on_disk = core::SaveLoad::Inspect(dir_ / "SavedGame.json");
    EXPECT_EQ(on_disk.verified, true);
    ASSERT_TRUE(on_disk.record.has_value());
    EXPECT_EQ((*on_disk.record)["Level"], 1);
    EXPECT_EQ(prefs().get_int(core::kCoins), 640);
    EXPECT_EQ(prefs().get_int(core::GunKey(3)), 1);
    EXPECT_EQ(prefs().get_int(core::kCurrentlevel), 7);
}

TEST_F(MainMenuTest, LinkButtonsOpenTheProvidersLinksOnceThereIsOne) {
    MainMenu& menu = enter_menu();
    menu.ShowRateUs();
    EXPECT_TRUE(device::LinkOpener::current().opened().empty());

    // The links are filled in before the object is activated, so the provider has them from the
    // moment it comes into use.
    auto& links = hidden<services::InformationProvider>("Links");
    links.androidMoreFunLink = "https://example.test/more";
    links.androidPrivacyPolicyLink = "https://example.test/privacy";
    links.object().set_active(true);
    menu.ShowRateUs();
    menu.MoreFunBtn();
    menu.Privacy();
    // The order follows the three calls above. The first link is built from the application's
    // identifier, the other two are the provider's own.
    EXPECT_EQ(
        device::LinkOpener::current().opened(),
        (std::vector<std::string>{"market://details?id=" + engine().application().identifier,
                                  "https://example.test/more", "https://example.test/privacy"}));
}

TEST_F(MainMenuTest, PanelsExitAndConsentButtons) {
    MainMenu& menu = enter_menu();
    menu.rate_panel_show();
    menu.privacy_panel_show();
    EXPECT_TRUE(menu.RateUsPanel->active_self());
    EXPECT_TRUE(menu.PrivacyPannel->active_self());
    menu.rate_panel_off();
    menu.privacy_panel_off();
    EXPECT_FALSE(menu.RateUsPanel->active_self());
    EXPECT_FALSE(menu.PrivacyPannel->active_self());

    EXPECT_TRUE(services::AdManager::IsGDPRConsentGiven());
    menu.RevokeGDPRConsent();
    EXPECT_FALSE(services::AdManager::IsGDPRConsentGiven());

    menu.Exit();
    // Exit only raises a request that the host can read, so the test process keeps running.
    EXPECT_TRUE(engine().application().quit_requested);
}

}  // namespace
}  // namespace sortie::frontend
