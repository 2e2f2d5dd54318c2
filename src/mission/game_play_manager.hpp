#pragma once

#include <cstdint>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::mission {

/// The gameplay scene's second coordinator: arms the chosen gun, places the level layout and keeps
/// the level's coin tally and the class-wide kill counters.
class GamePlayManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GamePlayManager";

    /// The manager of the gameplay scene that is loaded; taken over by each new one.
    static engine::Ref<GamePlayManager> instance;

    static std::int32_t TotalEnimes;
    static std::int32_t TotalWaves;
    static std::int32_t HeadShoots;
    static std::int32_t Totalkills;

    engine::Ref<engine::Text> RemainingCoins;

    /// The level's coin tally.
    [[nodiscard]] std::int32_t Coins() const { return _coins; }
    /// Stores the tally and shows it on the coin label as "<value>$".
    void Coins(std::int32_t value);

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;

  private:
    std::int32_t _coins = 0;
};

}  // namespace sortie::mission
