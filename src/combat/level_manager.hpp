#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::combat {

/// Fills the level with enemies in waves of at most four, one health pack per wave, and places the
/// player at the level's start.
class LevelManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "LevelManager";

    static constexpr std::int32_t kMaxWave = 4;
    /// How far above its spawn the player starts on a first play, to drop in.
    static constexpr float kFirstPlayLift = 10.0f;

    /// Enemies of the level not yet killed.
    static std::int32_t TotalEneimes;
    /// Enemies of the current wave not yet killed; at 0 or below the next wave comes.
    static std::int32_t levelEnemies;

    std::vector<engine::ObjectRef> spawnenemies;
    /// One per enemy of the level, used in order and never twice.
    std::vector<engine::ObjectRef> enemyspawnpoints;
    engine::ObjectRef playerspawn;
    engine::ObjectRef pickhealth;

    std::int32_t levelWaves = 0;
    std::int32_t EnemiesPerWave = 0;
    std::int32_t currentLevel = 0;
    std::int32_t temp = -1;
    std::int32_t spn = 0;
    float temp_Value = 0.0f;

    void startlevel();
    void SpawnWave();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void place_player();

    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::combat
