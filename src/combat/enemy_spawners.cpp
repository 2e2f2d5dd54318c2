/*
 * Puts enemies into the scene in two independent ways, both reached through handlers named in
 * describe. EnemisSpawn acts once per call: it reads the shared count TotalEnimes and copies
 * template i to point i for the groups that count selects. EnemyWaveManager runs a sequence
 * instead: EWMAwake rewinds and starts it, EWMStart waits and calls spawning_pass over and over,
 * and the copies are remembered in allEnemies for DestroyAllEnemies. Both report and skip unset
 * entries, so a partly filled scene still gets the rest.
 */
#include "combat/enemy_spawners.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::combat {

void EnemisSpawn::describe(engine::Fields& fields) {
    fields("spawnenemies", spawnenemies);
    fields("enemyspawnpoints", enemyspawnpoints);
    fields.handler("enemiespawn", [this] { enemiespawn(); });
}

// With all entries set, a count that stays at 2 sends groups of 1, 3 and 4, eight copies; 3 sends
// 2, 3 and 4, nine copies. A count of 4 sends four, 1 or less sends seven, and above 4 nothing
// comes. Each group begins again at entry 0, so the first points receive several copies.
void EnemisSpawn::enemiespawn() {
    // The groups overlap on purpose: each test that holds adds its own.
    if (mission::GamePlayManager::TotalEnimes == 2) {
        spawn_group(1);
    }
    if (mission::GamePlayManager::TotalEnimes == 3) {
        spawn_group(2);
    }
    if (mission::GamePlayManager::TotalEnimes <= 3) {
        spawn_group(3);
    }
    if (mission::GamePlayManager::TotalEnimes <= 4) {
        spawn_group(4);
    }
}

void EnemisSpawn::spawn_group(std::int32_t size) {
    engine::Engine& world = object().engine();
    const auto count = static_cast<std::size_t>(size);
    if (spawnenemies.size() < count || enemyspawnpoints.size() < count) {
        gaps_.report(object(),
                     "a group of " + std::to_string(size) + " needs " + std::to_string(size) +
                         " spawnenemies and enemyspawnpoints, it has " +
                         std::to_string(spawnenemies.size()) + " and " +
                         std::to_string(enemyspawnpoints.size()) + "; it sends what it can");
    }
    for (std::size_t i = 0; i < count && i < spawnenemies.size() && i < enemyspawnpoints.size();
         ++i) {
        const engine::SceneObject* enemy = spawnenemies[i].get();
        const engine::SceneObject* point = enemyspawnpoints[i].get();
        if (enemy == nullptr || point == nullptr) {
            gaps_.report(object(),
                         std::string(enemy == nullptr ? "spawnenemies" : "enemyspawnpoints") +
                             " entry " + std::to_string(i),
                         "is not set");
            continue;
        }
        world.instantiate(*enemy, point->transform().position(), point->transform().rotation());
    }
    // Here the count serves as an index, for the log line only. Its sign is tested before the
    // cast, which would turn a negative value into a huge one.
    const std::int32_t named = mission::GamePlayManager::TotalEnimes;
    std::string line = "enemy";
    if (named >= 0 && static_cast<std::size_t>(named) < spawnenemies.size()) {
        if (const engine::SceneObject* enemy =
                spawnenemies[static_cast<std::size_t>(named)].get()) {
            line += enemy->name();
        } else {
            line += "null";
        }
    }
    engine::Log::info(line);
}

void Wave::describe(engine::Fields& fields) {
    fields("deadSpawnPoints", deadSpawnPoints);
}

void EnemyWaveManager::describe(engine::Fields& fields) {
    fields("deadPrefab", deadPrefab);
    fields("wave", wave);
    fields("startWait", startWait);
    fields("canspawn", canspawn);
    fields.handler("EWMAwake", [this] { EWMAwake(); });
    fields.handler("DestroyAllEnemies", [this] { DestroyAllEnemies(); });
}

void EnemyWaveManager::EWMAwake() {
    core::GameManager::Instance().totalAISpawned = 0;
    // Only the position is rewound: allEnemies is kept, so enemies of an earlier run can still be
    // taken away.
    waveIndex = 0;
    start_sequence([this] { return EWMStart(); });
}

engine::Sequence EnemyWaveManager::EWMStart() {
    // The loop has no exit. Once the waves are used up a pass does nothing, but a gate opened
    // later or a rewound index is picked up after the next wait.
    for (;;) {
        co_await engine::wait::scaled_seconds(startWait);
        spawning_pass();
    }
}

void EnemyWaveManager::spawning_pass() {
    engine::Engine& world = object().engine();
    // The remaining waves all go out in one pass, with no wait between them. The gate is read
    // again before each wave, so closing it during a wave lets that wave finish and holds back the
    // next.
    while (canspawn && waveIndex >= 0 && static_cast<std::size_t>(waveIndex) < wave.size()) {
        // Copied: a copy made below may run code that edits the list.
        const std::vector<engine::ObjectRef> points =
            wave[static_cast<std::size_t>(waveIndex)].deadSpawnPoints;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const engine::SceneObject* point = points[i].get();
            const int pick = engine::Random::range(static_cast<int>(deadPrefab.size()));
            const engine::SceneObject* enemy =
                deadPrefab.empty() ? nullptr : deadPrefab[static_cast<std::size_t>(pick)].get();
            if (point == nullptr || enemy == nullptr) {
                gaps_.report(object(), "wave " + std::to_string(waveIndex) + " point " +
                                           std::to_string(i) + ": " +
                                           (point == nullptr ? "the spawn point is not set"
                                                             : "no deadPrefab to copy"));
                continue;
            }
            engine::SceneObject& copy =
                world.instantiate(*enemy, point->transform().position(), engine::Quat::identity());
            ++core::GameManager::Instance().totalAISpawned;
            allEnemies.emplace_back(copy);
        }
        ++waveIndex;
    }
}

void EnemyWaveManager::DestroyAllEnemies() {
    engine::Engine& world = object().engine();
    for (const engine::ObjectRef& enemy : allEnemies) {
        // A reference that no longer resolves is passed over. Neither waveIndex nor totalAISpawned
        // changes here, so clearing the field does not restart the waves.
        if (engine::SceneObject* alive = enemy.get()) {
            world.destroy(*alive);
        }
    }
    allEnemies.clear();
}

}  // namespace sortie::combat
