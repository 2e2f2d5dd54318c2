#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "mission/environment_data.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::mission {

/// The gameplay scene's second coordinator: arms the chosen gun, places the level layout and keeps
/// the level's coin tally and the class-wide kill counters.
class GamePlayManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GamePlayManager";

    /// The manager of the gameplay scene that is loaded; taken over by each new one.
    static engine::Ref<GamePlayManager> instance;

    /// The level's enemies still to kill: level + 1 at start, one less per kill.
    static std::int32_t TotalEnimes;
    static std::int32_t TotalWaves;
    static std::int32_t HeadShoots;
    static std::int32_t Totalkills;

    std::vector<EnvironmentData> arrayOfEnviornment;
    engine::ObjectRef IntroPanel;
    engine::Ref<kits::ShooterPlayer> player;
    engine::Ref<kits::WeaponList> weapon;
    engine::Ref<engine::Text> RemainingCoins;

    /// The level's coin tally.
    [[nodiscard]] std::int32_t Coins() const { return _coins; }
    /// Stores the tally and shows it on the coin label as "<value>$".
    void Coins(std::int32_t value);

    void intro_panel(bool show);
    /// Places the level's layout: layout n - 1 for level n, or on a retry the one placed last.
    void SpawnRnadom();
    /// Marks the next start of the gameplay scene as a retry of this level.
    void Retry();

    /// The environment picked at start, or nullptr before the start or when there was none.
    [[nodiscard]] EnvironmentData* current_environment();

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;
    void on_start() override;

  private:
    /// The weapon behaviour found in the scene at start; kept for the kit, not read here.
    static engine::Ref<kits::WeaponBehavior> MyWeapon;
    static const bool class_wide_reset_registered_;

    std::int32_t currentLoadedEnvironment_ = -1;
    std::int32_t _coins = 0;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::mission
