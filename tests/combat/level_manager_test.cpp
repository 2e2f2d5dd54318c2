/*
 * Checks how LevelManager splits a level's enemies into waves, places them and the health packs,
 * and puts the player at the spawn. The fixture prepares a player and a pack template, and
 * make_manager wires a manager to numbered spawn points. The manager does its work in the engine
 * steps that follow, so a test sets preferences and the random seed before the first step. Tests
 * then kill a wave, run two frames and look at what arrived. The wave counters are static and so
 * outlive any single manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "combat/enemy_damage.hpp"
#include "combat/level_manager.hpp"
#include "combat_fixture.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/mouse_look.hpp"

namespace sortie::testing {
namespace {

using combat::LevelManager;

// Spawn point i sits at x = i, so an enemy's x names its point.
class WaveTest : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        engine::SceneObject& player_object = engine().create_object("Player");
        player = &player_object.add_component<ReportingPlayer>();
        look = &player_object.add_component<kits::MouseLook>();
        pack = &engine().create_template("HealthPack");
        pack->add_component<kits::HealthPickup>();
    }

    LevelManager& make_manager(int current_level, int points = 8) {
        // This level sets the number of enemies. It is separate from the stored kCurrentlevel
        // preference, which decides how high the player starts.
        core::GameManager::Instance().CurrentLevel = current_level;
        engine::SceneObject& object = engine().create_object("LevelManager");
        auto& manager = object.add_component<LevelManager>();
        manager.spawnenemies = {engine::ObjectRef(enemy_template)};
        for (int i = 0; i < points; ++i) {
            engine::SceneObject& point = engine().create_object("Point" + std::to_string(i));
            point.transform().set_position({static_cast<float>(i), 0.0f, 40.0f});
            manager.enemyspawnpoints.emplace_back(point);
        }
        spawn = &engine().create_object("PlayerSpawn");
        spawn->transform().set_position({5.0f, 2.0f, -5.0f});
        spawn->transform().set_euler_angles({0.0f, 90.0f, 0.0f});
        manager.playerspawn = spawn;
        manager.pickhealth = pack;
        return manager;
    }

    // Living enemies' spawn points, in scene order.
    std::vector<int> living_enemy_points() const {
        std::vector<int> points;
        for (auto* enemy : engine().find_objects_of_type<combat::EnemyDamage>()) {
            if (!enemy->dead()) {
                // Adding 0.5 before the cast rounds to the nearest point, so an enemy that has
                // drifted from 3 to 2.9 still reads as 3. This holds for x from 0 up, and while
                // enemies are still close to their points.
                points.push_back(static_cast<int>(enemy->transform().position().x + 0.5f));
            }
        }
        return points;
    }
    std::vector<int> pack_points() const {
        std::vector<int> points;
        for (auto* found : engine().find_objects_of_type<kits::HealthPickup>()) {
            points.push_back(static_cast<int>(found->transform().position().x + 0.5f));
        }
        return points;
    }
    void kill_living_enemies() {
        for (auto* enemy : engine().find_objects_of_type<combat::EnemyDamage>()) {
            // The damage goes to each enemy found without asking dead() first, including any that
            // the manager did not send.
            enemy->ApplyDamage(player_hit(1000.0f, {}));
        }
    }

    ReportingPlayer* player = nullptr;
    kits::MouseLook* look = nullptr;
    engine::SceneObject* pack = nullptr;
    engine::SceneObject* spawn = nullptr;
};

struct WaveCase {
    int level;
    std::vector<std::vector<int>> waves;  // spawn points of each wave
};

// GoogleTest finds this by argument lookup and uses it to name the parameter in messages, in place
// of a dump of its bytes.
void PrintTo(const WaveCase& c, std::ostream* out) {
    *out << "level " << c.level;
}

class WaveTableTest : public WaveTest, public ::testing::WithParamInterface<WaveCase> {};

TEST_P(WaveTableTest, WavesOfAtMostFourOnFreshPoints) {
    const WaveCase& c = GetParam();
    LevelManager& manager = make_manager(c.level);
    engine().run_frames(2);
    // The manager's currentLevel ends up as the enemy total: level 5 gives 7, sent as 4 and then
    // 3.
    EXPECT_EQ(manager.currentLevel, c.level + 2);
    // levelWaves counts the waves still to come, so with the first one out it is one less than the
    // table's count.
    EXPECT_EQ(manager.levelWaves, static_cast<int>(c.waves.size()) - 1);
    for (std::size_t wave = 0; wave < c.waves.size(); ++wave) {
        EXPECT_EQ(living_enemy_points(), c.waves[wave]) << "wave " << wave;
        // levelEnemies covers the current wave alone, not the whole level.
        EXPECT_EQ(LevelManager::levelEnemies, static_cast<int>(c.waves[wave].size()));
        kill_living_enemies();
        engine().run_frames(2);
    }
    EXPECT_TRUE(living_enemy_points().empty());
    EXPECT_EQ(LevelManager::TotalEneimes, 0);
    // Each wave leaves one pack, and none is picked up here.
    EXPECT_EQ(pack_points().size(), c.waves.size());
}

INSTANTIATE_TEST_SUITE_P(Levels, WaveTableTest,
                         ::testing::Values(WaveCase{1, {{0, 1, 2}}}, WaveCase{2, {{0, 1, 2, 3}}},
                                           WaveCase{3, {{0, 1, 2, 3}, {4}}},
                                           WaveCase{5, {{0, 1, 2, 3}, {4, 5, 6}}},
                                           WaveCase{6, {{0, 1, 2, 3}, {4, 5, 6, 7}}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // level number makes a name such as Level3.
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(WaveTest, HealthPackNeverLandsOnTheWavesLastTwoPoints) {
    std::set<int> first_wave_packs;
    std::set<int> second_wave_packs;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // The world is rebuilt by hand for each seed so that packs and enemies do not pile up. The
        // last SetUp is matched by the TearDown that GoogleTest runs itself.
        TearDown();
        WaveTest::SetUp();
        // Seeding must come before the step, since the pack's point is drawn while the wave is
        // sent.
        host().random().seed(seed);
        make_manager(6);
        engine().step();
        first_wave_packs.insert(pack_points().at(0));
        kill_living_enemies();
        engine().run_frames(2);
        second_wave_packs.insert(pack_points().at(1));
    }
    // Wave 1 uses points 0-3, its pack is drawn below point 2; wave 2 uses 4-7, drawn below 6.
    EXPECT_EQ(first_wave_packs, (std::set<int>{0, 1}));
    // A set is sorted, so its last and first elements are the highest and lowest points drawn. The
    // low end is 0 because the second wave's pack may also land on points of the first.
    EXPECT_EQ(*second_wave_packs.rbegin(), 5);
    EXPECT_EQ(*second_wave_packs.begin(), 0);

    // Fewer than three points used: always point 0.
    make_manager(1);
    engine().step();
    // Level 1 fills points 0 to 2, and without the last two only point 0 is left. back() reads the
    // newest pack, as those of the last seed are still in the scene.
    EXPECT_EQ(pack_points().back(), 0);
}

TEST_F(WaveTest, PlayerDropsInFromAboveOnlyBeforeAnyLevelIsUnlocked) {
    // With 0 or less stored, the player starts 10 above the spawn's height of 2; from 1 on it
    // starts at the spawn itself.
    for (const auto& [unlocked, height] : {std::pair{0, 12.0f}, {-3, 12.0f}, {1, 2.0f}}) {
        TearDown();
        WaveTest::SetUp();
        engine::preferences().set_int(core::kCurrentlevel, unlocked);
        make_manager(1);
        engine().step();
        const engine::Vec3 at = player->transform().position();
        EXPECT_FLOAT_EQ(at.x, 5.0f);
        EXPECT_FLOAT_EQ(at.y, height) << unlocked;
        EXPECT_FLOAT_EQ(at.z, -5.0f);
        EXPECT_NEAR(look->horizontal_angle, 180.0f, 1e-3f);
        const auto lines = log_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "[info] Current Value90"), lines.end());
    }
}

TEST_F(WaveTest, TwoKillsInOneFrameStillBringTheNextWave) {
    LevelManager& manager = make_manager(3);
    engine().step();
    // A stray enemy of some other spawner dies along with the whole wave.
    engine::SceneObject& stray = spawn_enemy({0.0f, 0.0f, 80.0f});
    kill_living_enemies();
    (void)stray;
    // Five deaths against a wave of four take the counter to 4 - 5 = -1. The next wave must
    // therefore also start below zero, not just at exactly 0.
    EXPECT_EQ(LevelManager::levelEnemies, -1);
    engine().run_frames(2);
    EXPECT_EQ(manager.levelWaves, 0);
    EXPECT_EQ(living_enemy_points().size(), 0u);  // TotalEneimes was 0: an empty last wave
    // Even the empty wave drops its pack, which makes two.
    EXPECT_EQ(pack_points().size(), 2u);
}

TEST_F(WaveTest, WaveShortOfSpawnPointsSendsWhatItCanAndSaysSo) {
    // Level 3 wants four enemies in its first wave, but there are only points 0 and 1. Sending
    // stops at the first missing index, 2, and the enemies already placed stay.
    make_manager(3, 2);
    engine().step();
    EXPECT_EQ(living_enemy_points(), (std::vector<int>{0, 1}));
    // With just two points in use, taking away the last two leaves none to draw from, so the pack
    // falls back to point 0.
    EXPECT_EQ(pack_points(), (std::vector<int>{0}));
    const auto lines = log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[error] LevelManager: the wave needs spawn point 2 but enemyspawnpoints "
                        "holds 2; the rest of the wave is not sent"),
              lines.end());
}

}  // namespace
}  // namespace sortie::testing
