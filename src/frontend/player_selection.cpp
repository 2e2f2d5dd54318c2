/*
 * Runs the shop: on_start prepares the session and shows the first list entry, button handlers
 * change the selection or the balance, and on_update redraws from that state. Two selections live
 * side by side, current for the player list and GunNumber for the gun; moving through the list
 * sets both, while a gun tab sets only the second. Coins and gun ownership live in the preferences
 * store, so a purchase or reward shows at the next update without a redraw of its own. PlayLevel
 * hands on the gun through the store and the player through the session.
 */
#include "frontend/player_selection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/weapons.hpp"
#include "platform/kits/touch_input.hpp"
#include "services/ad_manager.hpp"

namespace sortie::frontend {
namespace {

std::string dollars(std::int64_t amount) {
    return "$" + std::to_string(amount);
}

}  // namespace

void PlayerSelection::describe(engine::Fields& fields) {
    fields("PreviousScene", PreviousScene);
    fields("Selection_UI", Selection_UI);
    fields("Players", Players);
    fields("BuyButton", BuyButton);
    fields("playButton", playButton);
    fields("PurchasedPanel", PurchasedPanel);
    fields("InsuffCoinsPanel", InsuffCoinsPanel);
    fields("CurentCash", CurentCash);
    fields("GunPriceTxt", GunPriceTxt);
    fields("Gun", Gun);
    fields("GunPrices", GunPrices);
    fields("GunTabs", GunTabs);
    fields("GunStatsTxt", GunStatsTxt);
    fields.handler("GetPlayerInfo", [this] { GetPlayerInfo(); });
    fields.handler("Next", [this] { Next(); });
    fields.handler("Previous", [this] { Previous(); });
    fields.handler("GunNumer0", [this] { GunNumer(0); });
    fields.handler("GunNumer1", [this] { GunNumer(1); });
    fields.handler("GunNumer2", [this] { GunNumer(2); });
    fields.handler("GunNumer3", [this] { GunNumer(3); });
    fields.handler("GunNumer4", [this] { GunNumer(4); });
    fields.handler("GunNumer5", [this] { GunNumer(5); });
    fields.handler("GunNumer6", [this] { GunNumer(6); });
    fields.handler("GunNumer7", [this] { GunNumer(7); });
    fields.handler("Buy", [this] { Buy(); });
    fields.handler("PurchasedOk", [this] { PurchasedOk(); });
    fields.handler("closepanel", [this] { closepanel(); });
    fields.handler("watchadd", [this] { watchadd(); });
    fields.handler("WatchAdForCoins", [this] { WatchAdForCoins(); });
    fields.handler("showRewarded_ad", [this](std::int32_t a) { showRewarded_ad(a); });
    fields.handler("InCreaseHealth", [this] { InCreaseHealth(); });
    fields.handler("InEnergy", [this] { InEnergy(); });
    fields.handler("InPower", [this] { InPower(); });
    fields.handler("PlayLevel", [this] { PlayLevel(); });
    fields.handler("BackBtn", [this] { BackBtn(); });
}

void PlayerSelection::on_start() {
    engine::Time::set_scale(1.0f);
    engine::AudioListener::set_paused(false);
    Selection_UI.LoadingScreen->set_active(false);
    // Comes before GetPlayerInfo, which judges locks by the save record's Level; with no record
    // loaded it would fall back to the default level.
    InitializeGame();
    // The labels are copied before on_update can add marks, because show_gun_marks rebuilds each
    // text from these copies. An empty tab still gets an entry, so that positions stay equal to
    // gun numbers.
    for (const engine::Ref<engine::Text>& tab : GunTabs) {
        const engine::Text* label = tab.get();
        tab_names_.push_back(label != nullptr ? label->text : std::string());
    }
    GetPlayerInfo();
    kits::TouchInput::set_pointer_visible(true);
}

// Tells whether current can index Players; with an empty list even 0 fails. The sign is tested
// before the cast, since -1 as size_t would be a huge number. On failure the gap is reported with
// `use` as the purpose, and the callers skip that part of their work.
bool PlayerSelection::entry_in_range(std::string_view use) {
    if (current >= 0 && static_cast<std::size_t>(current) < Players.size()) {
        return true;
    }
    gaps_.report("Players", "has no entry " + std::to_string(current) + " to " + std::string(use));
    return false;
}

// Gun 0 needs no stored key. Another gun is owned only when its key holds exactly 1, the value Buy
// writes.
bool PlayerSelection::owned(int gun) const {
    return gun == 0 || engine::preferences().get_int(core::GunKey(gun), core::kGunDefault) == 1;
}

void PlayerSelection::GetPlayerInfo() {
    // Browsing the list also picks the gun of the same number.
    for (std::size_t i = 0; i < Players.size(); ++i) {
        // Compared as signed 64-bit numbers, so a negative current matches no entry. In that case
        // all models are hidden and GunNumber keeps its earlier value.
        const bool shown = static_cast<std::int64_t>(i) == current;
        if (engine::SceneObject* model = Players[i].PlayerObject.get()) {
            model->set_active(shown);
        }
        if (shown) {
            GunNumber = current;
        }
    }
    if (entry_in_range("show")) {
        PlayerAttributes& entry = Players[static_cast<std::size_t>(current)];
        // The bars do not share the ratings' names: speed shows Range, handling shows Accurracy
        // and acceleration shows Damage. Dividing by 100.0f keeps the fraction, so a rating of 75
        // fills 0.75 of the bar.
        Selection_UI.Speed_Bar->set_fill_amount(static_cast<float>(entry.Range) / 100.0f);
        Selection_UI.Handling_Bar->set_fill_amount(static_cast<float>(entry.Accurracy) / 100.0f);
        Selection_UI.Acceleration_Bar->set_fill_amount(static_cast<float>(entry.Damage) / 100.0f);
        const std::int32_t level =
            core::SaveData::Instance ? core::SaveData::Instance->Level : core::SaveData{}.Level;
        // Worked out afresh at each showing, replacing whatever the scene stored. With
        // LevelRequired at 4, level 3 locks the entry and level 4 opens it.
        entry.Locked = level < entry.LevelRequired;
        Selection_UI.PlayBtn->interactable = !entry.Locked;
    }
    Selection_UI.PrevBtn->set_active(current != 0);
    // Signed arithmetic makes this -1 for an empty list instead of wrapping round. With five
    // entries it is 4, and the next button hides there.
    const auto last = static_cast<std::int64_t>(Players.size()) - 1;
    Selection_UI.NextBtn->set_active(current != last);
}

void PlayerSelection::Next() {
    ++current;
    GetPlayerInfo();
}

void PlayerSelection::Previous() {
    --current;
    GetPlayerInfo();
}

void PlayerSelection::GunNumer(std::int32_t number) {
    GunNumber = number;
}

// Redraws the balance, the gun on display, its marks and price, and the buy or play button. A
// GunNumber outside 0 to kGunCount - 1 skips the gun part, while the balance and the entry's
// description are still refreshed.
void PlayerSelection::on_update() {
    Coins = engine::preferences().get_int(core::kCoins, core::kCoinsDefault);
    CurentCash->text = dollars(Coins);
    const int gun = GunNumber;
    if (gun >= 0 && gun < kGunCount) {
        for (int i = 0; i < kGunCount; ++i) {
            // Once one index is past the end, the higher ones are too, so the loop reports the gap
            // and stops.
            if (static_cast<std::size_t>(i) >= Gun.size()) {
                gaps_.report("Gun", "has " + std::to_string(Gun.size()) +
                                        " entries; guns from there to 7 have no display object");
                break;
            }
            if (engine::SceneObject* display = Gun[static_cast<std::size_t>(i)].get()) {
                display->set_active(i == gun);
            }
        }
        show_gun_marks(gun);
        if (static_cast<std::size_t>(gun) < GunPrices.size()) {
            GunPriceTxt->text = dollars(GunPrices[static_cast<std::size_t>(gun)]);
        } else {
            gaps_.report("GunPrices", "has no price for gun " + std::to_string(gun));
        }
        if (owned(gun)) {
            BuyButton->set_active(false);
            playButton->set_active(true);
            Selection_UI.PlayBtn->object().set_active(true);
        } else {
            BuyButton->set_active(true);
            playButton->set_active(false);
        }
    }
    if (entry_in_range("describe")) {
        // Text and picture follow current, not GunNumber, so pressing a gun tab leaves them as
        // they are.
        const PlayerAttributes& entry = Players[static_cast<std::size_t>(current)];
        Selection_UI.InfoText->text = entry.Info;
        Selection_UI.InfoImage->sprite = entry.imgInfo->sprite;
    }
}

// Sells the selected gun if its number is in range, it has a price and Coins covers it; otherwise
// the shortage panel opens and nothing is stored. With 500 coins and a price of 300, the gun's key
// becomes 1 and 200 coins remain. A balance equal to the price is enough.
void PlayerSelection::Buy() {
    const int gun = GunNumber;
    const bool priced = gun >= core::kFirstGun && gun <= core::kLastGun &&
                        static_cast<std::size_t>(gun) < GunPrices.size();
    if (gun >= core::kFirstGun && gun <= core::kLastGun && !priced) {
        gaps_.report("GunPrices", "has no price for gun " + std::to_string(gun));
    }
    // The price test must stay first: it stops the index into GunPrices from being evaluated for a
    // gun without an entry.
    if (!priced || Coins < GunPrices[static_cast<std::size_t>(gun)]) {
        InsuffCoinsPanel->set_active(true);
        return;
    }
    // A negative price from the scene must not wrap the balance round.
    const std::int64_t left =
        static_cast<std::int64_t>(Coins) - GunPrices[static_cast<std::size_t>(gun)];
    auto& store = engine::preferences();
    // The gun and its price are kept together: neither a free gun nor coins lost for none.
    const auto batch = store.batch();
    store.set_int(core::GunKey(gun), 1);
    // A price of -10 with the balance at the int32 maximum gives ten more than fits, and the
    // maximum is stored instead.
    store.set_int(core::kCoins, static_cast<std::int32_t>(std::min<std::int64_t>(
                                    left, std::numeric_limits<std::int32_t>::max())));
    PurchasedPanel->set_active(true);
}

void PlayerSelection::PurchasedOk() {
    PurchasedPanel->set_active(false);
}

void PlayerSelection::closepanel() {
    InsuffCoinsPanel->set_active(false);
}

void PlayerSelection::watchadd() {
    InsuffCoinsPanel->set_active(false);
    auto& store = engine::preferences();
    // Adds to the stored balance rather than to the copy in Coins. The sum is made in 64 bits and
    // then capped, so 2147483600 plus 100 is stored as 2147483647.
    const std::int64_t coins =
        static_cast<std::int64_t>(store.get_int(core::kCoins, core::kCoinsDefault)) + kFreeCoins;
    store.set_int(core::kCoins, static_cast<std::int32_t>(std::min<std::int64_t>(
                                    coins, std::numeric_limits<std::int32_t>::max())));
}

void PlayerSelection::WatchAdForCoins() {
    InsuffCoinsPanel->set_active(false);
    // Paid only when the ad ran to its end, once per ad, and whether or not the shop is still
    // there by then: the coins are stored, not the shop's.
    services::AdManager::ShowRewardBasedVideo([] {
        // The balance is read when the reward arrives, not when the ad is requested, so a change
        // made in between is kept.
        auto& store = engine::preferences();
        const std::int64_t coins =
            static_cast<std::int64_t>(store.get_int(core::kCoins, core::kCoinsDefault)) +
            kFreeCoins;
        store.set_int(core::kCoins, static_cast<std::int32_t>(std::min<std::int64_t>(
                                        coins, std::numeric_limits<std::int32_t>::max())));
    });
}

// Rewrites the tab labels and the stats line from the stored state; on_update calls it. "Equipped"
// means the gun that PlayLevel last stored, which may differ from the one on display.
void PlayerSelection::show_gun_marks(int shown_gun) {
    const std::int32_t equipped =
        engine::preferences().get_int(core::kSelectedGun, core::kSelectedGunDefault);
    for (std::size_t i = 0; i < GunTabs.size() && i < tab_names_.size(); ++i) {
        engine::Text* label = GunTabs[i].get();
        if (label == nullptr) {
            continue;
        }
        const int gun = static_cast<int>(i);
        std::string text = tab_names_[i];
        // Tested before ownership, so a tab carries at most one mark.
        if (gun == equipped) {
            text += " (equipped)";
        } else if (owned(gun)) {
            text += " (owned)";
        }
        label->text = std::move(text);
    }
    engine::Text* stats = GunStatsTxt.get();
    if (stats == nullptr || shown_gun < 0 || static_cast<std::size_t>(shown_gun) >= Gun.size()) {
        return;
    }
    const engine::SceneObject* display = Gun[static_cast<std::size_t>(shown_gun)].get();
    const auto* weapon =
        display != nullptr ? display->get_component<kits::WeaponBehavior>() : nullptr;
    // Clearing the line keeps the previous gun's figures from standing beside a display that has
    // no weapon.
    if (weapon == nullptr) {
        stats->text.clear();
        return;
    }
    const auto rounded = [](float value) { return std::to_string(std::lround(value)); };
    // An interval of 0.25 gives "4.0" shots a second; zero or a negative interval shows "0.0"
    // instead of dividing by it.
    const float per_second = weapon->fire_interval > 0.0f ? 1.0f / weapon->fire_interval : 0.0f;
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(per_second));
    stats->text = "Damage " + rounded(weapon->damage) + "   Range " + rounded(weapon->range) +
                  " m   " + rate + " shots a second" +
                  (owned(shown_gun) ? "   Yours" : "   Not yet yours");
}

void PlayerSelection::showRewarded_ad(std::int32_t a) {
    // The reward is settled before the ad is requested, so a number other than 0, 1 or 2 returns
    // without showing one.
    void (PlayerSelection::*reward)() = nullptr;
    switch (a) {
        case 0:
            reward = &PlayerSelection::InCreaseHealth;
            break;
        case 1:
            reward = &PlayerSelection::InEnergy;
            break;
        case 2:
            reward = &PlayerSelection::InPower;
            break;
        default:
            return;
    }
    // The reward comes later, perhaps after the shop has gone: it reaches the shop only if it is
    // still there.
    services::AdManager::ShowRewardBasedVideo([shop = engine::Ref<PlayerSelection>(this), reward] {
        if (PlayerSelection* still_here = shop.get()) {
            (still_here->*reward)();
        }
    });
}

void PlayerSelection::PlayLevel() {
    engine::preferences().set_int(core::kSelectedGun, GunNumber);
    core::GameManager& session = core::GameManager::Instance();
    session.SessionStatus = 1;
    // Players count from 1 in the session, while current counts from 0: the first entry is stored
    // as 1.
    session.CurrentPlayer = current + 1;
    // Shown last, so the gun and session values are already in place when the loading screen
    // becomes active.
    Selection_UI.LoadingScreen->set_active(true);
}

void PlayerSelection::BackBtn() {
    engine::SceneLoader::load(scene_name(PreviousScene));
}

}  // namespace sortie::frontend
