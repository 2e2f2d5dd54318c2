#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"

namespace sortie::combat {

/// Places a fixed group of enemies chosen by the level's enemy count, when a scene event asks.
class EnemisSpawn : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EnemisSpawn";

    std::vector<engine::ObjectRef> spawnenemies;
    /// Point i takes a copy of template i.
    std::vector<engine::ObjectRef> enemyspawnpoints;

    void enemiespawn();

    void describe(engine::Fields& fields) override;

  private:
    void spawn_group(std::int32_t size);

    core::DesignerGaps gaps_{kTypeName};
};

/// One wave of an EnemyWaveManager: an enemy at each point, in order.
struct Wave {
    std::vector<engine::ObjectRef> deadSpawnPoints;

    void describe(engine::Fields& fields);
};

/// Sends its waves after a start delay, while its gate is open, and can take every enemy it sent
/// away again.
class EnemyWaveManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "EnemyWaveManager";

    std::vector<engine::ObjectRef> deadPrefab;
    std::vector<Wave> wave = std::vector<Wave>(10);
    std::int32_t waveIndex = 0;
    /// Seconds of game time before each spawning pass.
    float startWait = 5.0f;
    bool canspawn = true;
    std::vector<engine::ObjectRef> allEnemies;

    void EWMAwake();
    void DestroyAllEnemies();

    void describe(engine::Fields& fields) override;

  private:
    engine::Sequence EWMStart();
    void spawning_pass();

    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::combat
