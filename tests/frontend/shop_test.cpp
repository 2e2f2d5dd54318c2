/*
 * Exercises the shop screen: browsing entries, picking guns, buying, earning coins, asking for a
 * rewarded ad and leaving. Each test sets the preferences it needs, builds a shop, runs one frame
 * so that the component starts, then calls its handlers. Coins and gun ownership live in the
 * preferences and change at once, whereas the cash label and the buy and play buttons catch up on
 * the next frame, so many checks come after another step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "frontend/player_selection.hpp"
#include "frontend_test.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class ShopTest : public testing::FrontendTest {
  protected:
    /// A shop of `entries` player entries, `guns` gun displays and `prices` prices (100 × k).
    PlayerSelection& shop(std::size_t entries = 3, int guns = 8, int prices = 8) {
        // The shop is returned before its first frame, so a test can still change its fields, such
        // as an entry's required level, before the component starts.
        auto& made = ui<PlayerSelection>("Shop");
        engine::SceneObject& root = made.object();
        Selection_Elements& elements = made.Selection_UI;
        elements.LoadingScreen = object("Loading", &root);
        elements.Speed_Bar = &ui<engine::Image>("Speed", &root);
        elements.Handling_Bar = &ui<engine::Image>("Handling", &root);
        elements.Acceleration_Bar = &ui<engine::Image>("Acceleration", &root);
        elements.InfoText = &ui<engine::Text>("Info", &root);
        elements.InfoImage = &ui<engine::Image>("InfoImage", &root);
        elements.PlayBtn = &ui<engine::Button>("Play", &root);
        elements.NextBtn = object("NextArrow", &root);
        elements.PrevBtn = object("PrevArrow", &root);
        for (std::size_t i = 0; i < entries; ++i) {
            PlayerAttributes entry;
            // Text, picture and model all carry the entry's index, so a check can tell which entry
            // is on display.
            entry.Info = "entry " + std::to_string(i);
            auto& picture = ui<engine::Image>("Picture" + std::to_string(i), &root);
            picture.sprite = {"picture-" + std::to_string(i)};
            entry.imgInfo = &picture;
            entry.PlayerObject = object("Model" + std::to_string(i), &root);
            // Three different values make a mixed-up bar visible: 40 fills the speed bar to 0.4,
            // 60 the handling bar to 0.6 and 80 the acceleration bar to 0.8.
            entry.Range = 40;
            entry.Accurracy = 60;
            entry.Damage = 80;
            made.Players.push_back(entry);
        }
        made.BuyButton = object("Buy", &root);
        made.playButton = object("PlayObject", &root);
        made.PurchasedPanel = object("Purchased", &root, false);
        made.InsuffCoinsPanel = object("Insufficient", &root, false);
        made.CurentCash = &ui<engine::Text>("Cash", &root);
        made.GunPriceTxt = &ui<engine::Text>("Price", &root);
        // Guns and prices are counted separately so that a test can make lists of unequal length:
        // 5 guns and 4 prices give guns 0 to 4 but prices only for 0 to 3.
        for (int k = 0; k < guns; ++k) {
            made.Gun.emplace_back(object("Gun" + std::to_string(k), &root));
        }
        for (int k = 0; k < prices; ++k) {
            made.GunPrices.push_back(100 * k);
        }
        return made;
    }

    // Gives one flag per gun in list order, ready to compare with only().
    static std::vector<bool> guns_shown(const PlayerSelection& made) {
        std::vector<bool> shown;
        for (const auto& gun : made.Gun) {
            shown.push_back(gun->active_self());
        }
        return shown;
    }

    // Assumes the default of eight guns, so `gun` must be from 0 to 7, and the result cannot equal
    // that of a shop with another number of guns.
    static std::vector<bool> only(int gun) {
        std::vector<bool> shown(8, false);
        shown[static_cast<std::size_t>(gun)] = true;
        return shown;
    }
};

TEST_F(ShopTest, NewPlayerSeesNoCoinsAndTheOwnedFirstGun) {
    PlayerSelection& made = shop();
    engine().step();
    // No coins were stored, so a missing balance shows as zero. Gun 0 counts as owned without any
    // purchase, hence the play button in place of the buy button.
    EXPECT_EQ(made.CurentCash->text, "$0");
    EXPECT_EQ(made.gun_number(), 0);
    EXPECT_EQ(guns_shown(made), only(0));
    EXPECT_EQ(made.GunPriceTxt->text, "$0");
    EXPECT_FALSE(made.BuyButton->active_self());
    EXPECT_TRUE(made.playButton->active_self());
    EXPECT_FALSE(made.Selection_UI.LoadingScreen->active_self());
    // Entry 0 of three has nothing before it, so only the forward arrow is shown.
    EXPECT_FALSE(made.Selection_UI.PrevBtn->active_self());
    EXPECT_TRUE(made.Selection_UI.NextBtn->active_self());
    EXPECT_FLOAT_EQ(made.Selection_UI.Speed_Bar->fill_amount(), 0.4f);
    EXPECT_FLOAT_EQ(made.Selection_UI.Handling_Bar->fill_amount(), 0.6f);
    EXPECT_FLOAT_EQ(made.Selection_UI.Acceleration_Bar->fill_amount(), 0.8f);
    EXPECT_EQ(made.Selection_UI.InfoText->text, "entry 0");
    EXPECT_EQ(made.Selection_UI.InfoImage->sprite.name, "picture-0");
}

TEST_F(ShopTest, BuyingWithExactlyThePriceOwnsTheGunFromTheNextFrame) {
    // Gun 3 costs 3 × 100 = 300, so this balance sits exactly on the limit and the purchase must
    // leave 0.
    prefs().set_int(core::kCoins, 300);
    PlayerSelection& made = shop();
    engine().step();
    made.GunNumer(3);
    engine().step();
    EXPECT_EQ(guns_shown(made), only(3));
    EXPECT_EQ(made.GunPriceTxt->text, "$300");
    EXPECT_TRUE(made.BuyButton->active_self());
    EXPECT_FALSE(made.playButton->active_self());

    made.Buy();
    // The fallback of -1 tells a stored zero from a missing key.
    EXPECT_EQ(prefs().get_int(core::kCoins, -1), 0);
    EXPECT_EQ(prefs().get_int(core::GunKey(3), -1), 1);
    EXPECT_TRUE(made.PurchasedPanel->active_self());
    EXPECT_TRUE(made.BuyButton->active_self()) << "the buttons follow on the next frame";
    engine().step();
    EXPECT_EQ(made.CurentCash->text, "$0");
    EXPECT_FALSE(made.BuyButton->active_self());
    EXPECT_TRUE(made.playButton->active_self());
    made.PurchasedOk();
    EXPECT_FALSE(made.PurchasedPanel->active_self());
}

TEST_F(ShopTest, BuyingWithoutEnoughCoinsOpensTheShortagePanelOnly) {
    // One coin less than gun 3's price of 300.
    prefs().set_int(core::kCoins, 299);
    PlayerSelection& made = shop();
    engine().step();
    // Gun 0 has a price of 0, yet Buy opens the shortage panel for it too. The checks after the
    // loop show that neither attempt changed the balance.
    for (int gun : {3, 0}) {
        made.GunNumer(gun);
        engine().step();
        made.Buy();
        EXPECT_TRUE(made.InsuffCoinsPanel->active_self()) << "gun " << gun;
        made.closepanel();
        EXPECT_FALSE(made.InsuffCoinsPanel->active_self());
    }
    EXPECT_EQ(prefs().get_int(core::kCoins, -1), 299);
    EXPECT_FALSE(prefs().has_key(core::GunKey(3)));
    EXPECT_FALSE(made.PurchasedPanel->active_self());
}

TEST_F(ShopTest, WatchaddTwiceCreditsTwoHundredCoins) {
    prefs().set_int(core::kCoins, 50);
    PlayerSelection& made = shop();
    engine().step();
    // Opened by hand so that the next check can see watchadd close it.
    made.InsuffCoinsPanel->set_active(true);
    made.watchadd();
    EXPECT_FALSE(made.InsuffCoinsPanel->active_self());
    made.watchadd();
    // Each call credits 100 coins straight to the preferences: 50 + 100 + 100 = 250. The label
    // shows the sum only after the next frame.
    EXPECT_EQ(prefs().get_int(core::kCoins), 250);
    engine().step();
    EXPECT_EQ(made.CurentCash->text, "$250");
}

TEST_F(ShopTest, BrowsingMovesTheGunAndATabAfterwardsKeepsTheEntry) {
    PlayerSelection& made = shop();
    engine().step();
    // Next moves the entry and the gun together, here from 0 to 1, and swaps the models at once
    // without waiting for a frame.
    made.Next();
    EXPECT_EQ(made.current_entry(), 1);
    EXPECT_EQ(made.gun_number(), 1);
    EXPECT_TRUE(made.Players[1].PlayerObject->active_self());
    EXPECT_FALSE(made.Players[0].PlayerObject->active_self());
    // This reaches entry 2, the last of three, so the forward arrow goes. Previous then returns to
    // entry 1.
    made.Next();
    EXPECT_FALSE(made.Selection_UI.NextBtn->active_self());
    EXPECT_TRUE(made.Selection_UI.PrevBtn->active_self());
    made.Previous();

    // Picking a gun directly changes only the gun, so from here the entry is 1 and the gun is 5.
    made.GunNumer(5);
    engine().step();
    EXPECT_EQ(made.current_entry(), 1);
    EXPECT_EQ(made.Selection_UI.InfoText->text, "entry 1");
    made.PlayLevel();
    EXPECT_EQ(prefs().get_int(core::kSelectedGun, -1), 5);
    // The session counts players from 1, so entry 1 is stored as 2, while the selected gun above
    // keeps its zero-based number.
    EXPECT_EQ(core::GameManager::Instance().CurrentPlayer, 2);
    EXPECT_EQ(core::GameManager::Instance().SessionStatus, 1);
    EXPECT_TRUE(made.Selection_UI.LoadingScreen->active_self());
}

TEST_F(ShopTest, OneEntryListShowsNeitherArrow) {
    // A single entry is both first and last, so each arrow has nowhere to lead.
    PlayerSelection& made = shop(1);
    engine().step();
    EXPECT_FALSE(made.Selection_UI.PrevBtn->active_self());
    EXPECT_FALSE(made.Selection_UI.NextBtn->active_self());
}

TEST_F(ShopTest, EntryAboveTheSavedLevelCannotBePlayedWhetherOrNotTheGunIsOwned) {
    PlayerSelection& made = shop(2);
    // Entry 1 asks for level 3 while the save stands at level 1; it is set before the first frame.
    made.Players[1].LevelRequired = 3;
    engine().step();
    ASSERT_EQ(core::SaveData::Instance->Level, 1);
    EXPECT_TRUE(made.Selection_UI.PlayBtn->interactable);

    for (int owned : {0, 1}) {
        // Next also moves to gun 1, so this is the key that decides ownership for the entry under
        // test. Both values must give the same refusal, since the level alone blocks play.
        prefs().set_int(core::GunKey(1), owned);
        made.Next();
        engine().step();
        EXPECT_TRUE(made.Players[1].Locked);
        EXPECT_FALSE(made.Selection_UI.PlayBtn->interactable) << "owned " << owned;
        made.Previous();
        EXPECT_FALSE(made.Players[0].Locked);
        EXPECT_TRUE(made.Selection_UI.PlayBtn->interactable);
    }
}

TEST_F(ShopTest, ShortGunListsAreReportedAndNeverReadPastTheirEnd) {
    prefs().set_int(core::kCoins, 1000);
    // Gun 6 lies beyond both lists here, which hold 5 guns and 4 prices. The 1000 coins rule out a
    // shortage as the reason for the refusal.
    PlayerSelection& made = shop(1, 5, 4);
    engine().step();
    made.GunNumer(6);
    engine().step();
    made.Buy();
    engine().step();
    EXPECT_THAT(log_lines(), Contains(HasSubstr("PlayerSelection: Gun has 5 entries")));
    EXPECT_THAT(log_lines(),
                Contains(HasSubstr("PlayerSelection: GunPrices has no price for gun 6")));
    EXPECT_TRUE(made.InsuffCoinsPanel->active_self()) << "a gun without a price cannot be bought";
    EXPECT_FALSE(prefs().has_key(core::GunKey(6)));
    EXPECT_EQ(prefs().get_int(core::kCoins), 1000);
}

TEST_F(ShopTest, BalanceIsHeldAtTheTopOfTheIntRangeInsteadOfWrapping) {
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // Only 50 below the largest value, so a credit of 100 would overshoot by 50 and has to stop at
    // the top.
    prefs().set_int(core::kCoins, top - 50);
    PlayerSelection& made = shop();
    engine().step();
    made.watchadd();
    EXPECT_EQ(prefs().get_int(core::kCoins), top);

    // Subtracting a negative price adds coins, so this purchase pushes the balance upwards as
    // well. It is still recorded as owned, and the balance stays at the top.
    made.GunPrices[2] = -100;
    made.GunNumer(2);
    engine().step();
    made.Buy();
    EXPECT_EQ(prefs().get_int(core::kCoins), top);
    EXPECT_EQ(prefs().get_int(core::GunKey(2)), 1);
}

TEST_F(ShopTest, RewardButtonAsksForARewardedAdOnlyForItsThreeRewards) {
    ads_online();
    PlayerSelection& made = shop();
    engine().step();
    made.showRewarded_ad(3);
    ads::Sdk::current().settle();
    // No overlay may appear for 3, which shows that the one found after the next call came from
    // reward 0.
    EXPECT_FALSE(ads::Sdk::current().overlay().has_value()) << "3 names no reward";

    made.showRewarded_ad(0);
    ads::Sdk::current().settle();
    const auto overlay = ads::Sdk::current().overlay();
    ASSERT_TRUE(overlay.has_value());
    EXPECT_EQ(overlay->format, ads::Format::rewarded);

    // The shop is gone before the player finishes watching; the late reward is dropped quietly.
    engine().destroy(made.object());
    // This frame completes the removal before the overlay is closed, so the reward arrives with no
    // shop left to receive it.
    engine().step();
    EXPECT_TRUE(ads::Sdk::current().dismiss_overlay(true));
    deliver_ads();
    EXPECT_THAT(log_lines(), Not(Contains(HasSubstr("[error]"))));
}

TEST_F(ShopTest, BackLoadsThePreviousScene) {
    // The shop is built directly in the current scene, so only the destination needs registering.
    host().scenes().add("GamePlay", [](engine::Engine&) {});
    PlayerSelection& made = shop();
    made.PreviousScene = Scenes::GamePlay;
    engine().step();
    made.BackBtn();
    // One frame is enough, because the requested scene takes over at its end.
    engine().step();
    EXPECT_EQ(engine::SceneLoader::active_scene(), "GamePlay");
}

}  // namespace
}  // namespace sortie::frontend
