/*
 * Drives two enemy spawners in a fresh engine and counts the copies they put in the scene. The
 * fixed-group tests set the shared TotalEnimes, invoke the spawner's handler by name and compare
 * copies and log lines with a table. The wave tests set up three waves, start them through
 * EWMAwake and advance engine time to see when copies appear and what a removal leaves. Both
 * recognise a copy by its template's name and its point by its x position.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "combat/enemy_spawners.hpp"
#include "core/game_manager.hpp"
#include "fresh_engine.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::testing {
namespace {

using combat::EnemisSpawn;
using combat::EnemyWaveManager;

// Copies of a template are found by its name; point i sits at x = i.
class SpawnerTest : public FreshEngineTest {
  protected:
    engine::SceneObject& make_template(const std::string& name) {
        return engine().create_template(name);
    }
    engine::SceneObject& make_point(int i) {
        engine::SceneObject& point = engine().create_object("Point" + std::to_string(i));
        point.transform().set_position({static_cast<float>(i), 0.0f, 0.0f});
        // The turn makes a copied rotation visible: a spawner that took over the point's rotation
        // would fail the identity check in the wave tests.
        point.transform().set_euler_angles({0.0f, 45.0f, 0.0f});
        return point;
    }
    // (template name, point) of every copy in scene order.
    std::vector<std::pair<std::string, int>> copies(const std::string& prefix) const {
        std::vector<std::pair<std::string, int>> found;
        for (engine::SceneObject* root : engine().roots()) {
            // The template has the same name as its copies, so it is left out here. A copy
            // parented under another object would not be counted, since the search goes through
            // root objects.
            if (!root->is_template() && root->name().starts_with(prefix)) {
                // Adding 0.5 before the cast rounds to the nearest whole number for x of 0 and up:
                // 2.9999 gives 3, not 2.
                found.emplace_back(root->name(),
                                   static_cast<int>(root->transform().position().x + 0.5f));
            }
        }
        return found;
    }
};

struct GroupCase {
    std::int32_t enemies;  // TotalEnimes
    std::map<std::string, int> copies;
    int lines;
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.enemies << " enemies";
}

class FixedGroupTest : public SpawnerTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FixedGroupTest, GroupsOverlapByTheLevelsEnemyCount) {
    const GroupCase& c = GetParam();
    engine::SceneObject& spawner = engine().create_object("Spawner");
    auto& spawn = spawner.add_component<EnemisSpawn>();
    for (int i = 0; i < 4; ++i) {
        spawn.spawnenemies.emplace_back(make_template("Enemy" + std::to_string(i)));
        spawn.enemyspawnpoints.emplace_back(make_point(i));
    }
    mission::GamePlayManager::TotalEnimes = c.enemies;
    std::string error;
    ASSERT_TRUE(engine::invoke_handler(spawn, "enemiespawn", {}, &error)) << error;

    std::map<std::string, int> per_template;
    for (const auto& [name, point] : copies("Enemy")) {
        // Template N belongs at point N, so a copy of Enemy2 at x = 1 fails here even when the
        // totals are right.
        EXPECT_EQ(name, "Enemy" + std::to_string(point));
        ++per_template[name];
    }
    EXPECT_EQ(per_template, c.copies);
    // The line names template N when there is one.
    const std::string line = c.enemies >= 0 && c.enemies < 4
                                 ? "[info] enemyEnemy" + std::to_string(c.enemies)
                                 : "[info] enemy";
    // Compares the whole log, so a stray line fails too. The case of 1 expects "[info]
    // enemyEnemy1" twice; the case of 4 is past the last template and expects the bare "[info]
    // enemy" once.
    EXPECT_EQ(log_lines(), std::vector<std::string>(static_cast<std::size_t>(c.lines), line));
}

INSTANTIATE_TEST_SUITE_P(
    TotalEnimes, FixedGroupTest,
    ::testing::Values(GroupCase{1, {{"Enemy0", 2}, {"Enemy1", 2}, {"Enemy2", 2}, {"Enemy3", 1}}, 2},
                      GroupCase{2, {{"Enemy0", 3}, {"Enemy1", 2}, {"Enemy2", 2}, {"Enemy3", 1}}, 3},
                      GroupCase{3, {{"Enemy0", 3}, {"Enemy1", 3}, {"Enemy2", 2}, {"Enemy3", 1}}, 3},
                      GroupCase{4, {{"Enemy0", 1}, {"Enemy1", 1}, {"Enemy2", 1}, {"Enemy3", 1}}, 1},
                      GroupCase{5, {}, 0}),
    [](const auto& info) { return std::to_string(info.param.enemies); });

class WaveManagerTest : public SpawnerTest {
  protected:
    void SetUp() override {
        SpawnerTest::SetUp();
        engine::SceneObject& object = engine().create_object("Waves");
        manager = &object.add_component<EnemyWaveManager>();
        manager->deadPrefab = {engine::ObjectRef(make_template("Soldier"))};
        manager->wave.assign(3, {});
        int point = 0;
        // The waves get 2, 3 and 1 points, and point runs on across them: x is 0 and 1 in the
        // first wave, 2 to 4 in the second and 5 in the third.
        for (std::size_t w = 0; w < 3; ++w) {
            for (int i = 0; i < std::vector<int>{2, 3, 1}[w]; ++i) {
                manager->wave[w].deadSpawnPoints.emplace_back(make_point(point++));
            }
        }
        engine().step();
    }
    EnemyWaveManager* manager = nullptr;
};

TEST_F(WaveManagerTest, EveryWaveComesAtOnceAfterTheStartWait) {
    // A leftover count of 9 shows that EWMAwake sets it to 0 at once, not when the wait ends.
    core::GameManager::Instance().totalAISpawned = 9;
    manager->EWMAwake();
    EXPECT_EQ(core::GameManager::Instance().totalAISpawned, 0);
    engine().run_for(4.9);
    EXPECT_TRUE(copies("Soldier").empty());
    engine().run_for(0.2);
    const auto spawned = copies("Soldier");
    ASSERT_EQ(spawned.size(), 6u);
    EXPECT_EQ(core::GameManager::Instance().totalAISpawned, 6);
    ASSERT_EQ(manager->allEnemies.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(manager->allEnemies[i]->transform().position().x, static_cast<float>(i));
        EXPECT_EQ(manager->allEnemies[i]->transform().rotation(), engine::Quat::identity());
    }
    engine().run_for(20.0);
    EXPECT_EQ(copies("Soldier").size(), 6u);
}

TEST_F(WaveManagerTest, ClosedGateHoldsSpawningWithoutHoldingTheGame) {
    manager->canspawn = false;
    manager->EWMAwake();
    engine().run_for(5.1);
    EXPECT_TRUE(copies("Soldier").empty());
    engine().run_for(5.0);
    EXPECT_TRUE(copies("Soldier").empty());
    manager->canspawn = true;
    // The wait starts over while the gate is closed. It opens at 10.1 seconds, nothing has
    // appeared by 14.9, and the copies are there by 15.1, so the gate is looked at about every 5
    // seconds.
    engine().run_for(4.8);
    EXPECT_TRUE(copies("Soldier").empty());
    engine().run_for(0.2);
    EXPECT_EQ(copies("Soldier").size(), 6u);
}

TEST_F(WaveManagerTest, StartWaitIsGameTime) {
    manager->EWMAwake();
    engine().set_time_scale(0.0f);
    engine().run_for(30.0);
    EXPECT_TRUE(copies("Soldier").empty());
    engine().set_time_scale(1.0f);
    engine().run_for(5.1);
    EXPECT_EQ(copies("Soldier").size(), 6u);
}

TEST_F(WaveManagerTest, DestroyAllEnemiesTakesOnlyTheRemainingOnes) {
    manager->startWait = 0.0f;
    manager->EWMAwake();
    engine().step();
    ASSERT_EQ(manager->allEnemies.size(), 6u);
    engine().destroy(*manager->allEnemies[1]);
    engine().destroy(*manager->allEnemies[4]);
    // The step lets the two removals finish, so DestroyAllEnemies meets entries whose objects are
    // gone and must pass over them.
    engine().step();
    manager->DestroyAllEnemies();
    EXPECT_TRUE(manager->allEnemies.empty());
    EXPECT_TRUE(copies("Soldier").empty());
    // The total counts spawns and does not drop with removals. waveIndex ends at 3, one past the
    // last index of three waves.
    EXPECT_EQ(core::GameManager::Instance().totalAISpawned, 6);
    EXPECT_EQ(manager->waveIndex, 3);
}

}  // namespace
}  // namespace sortie::testing
