#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "core/pref_keys.hpp"
#include "frontend/scenes.hpp"
#include "frontend/shop_records.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// The weapon shop: browse the player list, buy guns 1 to 7 with coins, choose the gun to carry and
/// leave for the level through the scene's loading bar.
class PlayerSelection : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "PlayerSelection";
    /// Guns 0 to the last one stored; gun 0 is always owned.
    static constexpr int kGunCount = core::kLastGun + 1;
    /// What the shortage panel's coin button credits.
    static constexpr std::int32_t kFreeCoins = 100;

    Scenes PreviousScene = Scenes::MainMenu;
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;
    engine::ObjectRef BuyButton;
    engine::ObjectRef playButton;
    engine::ObjectRef PurchasedPanel;
    engine::ObjectRef InsuffCoinsPanel;
    engine::Ref<engine::Text> CurentCash;
    engine::Ref<engine::Text> GunPriceTxt;
    /// The display object of each gun, by number.
    std::vector<engine::ObjectRef> Gun;
    std::vector<std::int32_t> GunPrices;
    /// Optional: each gun tab's label, by number, marked with whether the gun is owned or the one
    /// taken into play.
    std::vector<engine::Ref<engine::Text>> GunTabs;
    /// Optional: shows the damage, range and rate of fire of the gun on display.
    engine::Ref<engine::Text> GunStatsTxt;

    void GetPlayerInfo();
    void Next();
    void Previous();
    /// The gun tab for gun `number`; the player entry stays as it is.
    void GunNumer(std::int32_t number);
    void Buy();
    void PurchasedOk();
    void closepanel();
    void watchadd();
    /// The shortage panel's coin button: a rewarded ad that pays watchadd's coins once it has
    /// run to its end.
    void WatchAdForCoins();
    void showRewarded_ad(std::int32_t a);
    void InCreaseHealth() {}
    void InEnergy() {}
    void InPower() {}
    void PlayLevel();
    void BackBtn();

    [[nodiscard]] std::int32_t current_entry() const { return current; }
    [[nodiscard]] std::int32_t gun_number() const { return GunNumber; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    [[nodiscard]] bool entry_in_range(std::string_view use);
    [[nodiscard]] bool owned(int gun) const;
    void show_gun_marks(int shown_gun);

    /// Each tab's label as the scene wrote it, before any mark.
    std::vector<std::string> tab_names_;

    std::int32_t current = 0;
    std::int32_t Coins = 0;
    std::int32_t GunNumber = 0;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::frontend
