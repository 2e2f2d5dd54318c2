/*
 * Puts the player at the start point, then feeds the level its enemies wave by wave. on_start
 * derives the enemy total from the current level and startlevel the number of waves; after that
 * on_update watches levelEnemies and calls SpawnWave when it runs out. Kills come back through the
 * two static counters, which EnemyDamage lowers. temp carries the last used spawn point from wave
 * to wave, so SpawnWave builds on what earlier calls left.
 */
#include "combat/level_manager.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/mouse_look.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::combat {

std::int32_t LevelManager::TotalEneimes = 0;
std::int32_t LevelManager::levelEnemies = 0;

namespace {

// The counters are static and outlive any one LevelManager, so the engine is handed a way to zero
// them. The constant exists only to run that registration.
const bool class_wide_reset_registered = engine::Engine::register_class_wide_reset([] {
    LevelManager::TotalEneimes = 0;
    LevelManager::levelEnemies = 0;
});

// A float's default decimal form, six significant digits: 90 is "90", 12.5 is "12.5", and the
// 89.99999 a quaternion round trip leaves of 90 is "90" too.
std::string float_text(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

void LevelManager::describe(engine::Fields& fields) {
    fields("spawnenemies", spawnenemies);
    fields("enemyspawnpoints", enemyspawnpoints);
    fields("playerspawn", playerspawn);
    fields("pickhealth", pickhealth);
}

void LevelManager::on_start() {
    place_player();
    // Level 0 gives two enemies, level 8 gives ten.
    const std::int32_t total = core::GameManager::Instance().CurrentLevel + 2;
    currentLevel = total;
    TotalEneimes = total;
    startlevel();
}

void LevelManager::place_player() {
    engine::Engine& world = object().engine();
    auto* player = world.find_object_of_type<kits::ShooterPlayer>();
    auto* look = world.find_object_of_type<kits::MouseLook>();
    const engine::SceneObject* spawn = playerspawn.get();
    // Without a start point neither the player nor the view is touched, but on_start still goes on
    // to send the waves.
    if (spawn == nullptr) {
        gaps_.report("playerspawn", "is not set; the player stays where it is");
        return;
    }
    temp_Value = spawn->transform().euler_angles().y;
    engine::Log::info("Current Value" + float_text(temp_Value));
    engine::Vec3 position = spawn->transform().position();
    if (engine::preferences().get_int(core::kCurrentlevel, core::kCurrentlevelDefault) <= 0) {
        position.y += kFirstPlayLift;
    }
    if (player == nullptr) {
        gaps_.report("no ShooterPlayer in the scene to place");
    } else {
        player->transform().set_position(position);
        player->transform().set_rotation(spawn->transform().rotation());
    }
    if (look == nullptr) {
        gaps_.report("no MouseLook in the scene to turn");
    } else {
        // The view gets its own angle, a quarter turn past the spawn's yaw: a yaw of 90 gives 180.
        look->horizontal_angle = temp_Value + 90.0f;
    }
}

void LevelManager::startlevel() {
    // Rounds up: ten enemies make 10 / 4 = 2 full waves and one more for the remaining 2, three in
    // all.
    levelWaves = currentLevel / kMaxWave + (currentLevel % kMaxWave != 0 ? 1 : 0);
    EnemiesPerWave = levelEnemies = std::min(TotalEneimes, kMaxWave);
    SpawnWave();
}

void LevelManager::on_update() {
    // Below 0 too: two kills counted in one frame must not leave the level without its next wave.
    if (levelEnemies <= 0) {
        SpawnWave();
    }
}

void LevelManager::SpawnWave() {
    // Once the last wave is dead on_update calls in every frame, and this test keeps those calls
    // from spawning more.
    if (levelWaves == 0) {
        return;
    }
    // TotalEneimes holds what the kills have left, so ten enemies come as 4, 4 and 2.
    EnemiesPerWave = std::min(TotalEneimes, kMaxWave);
    levelEnemies = EnemiesPerWave;
    --levelWaves;

    engine::Engine& world = object().engine();
    const auto points = static_cast<std::int32_t>(enemyspawnpoints.size());
    for (std::int32_t i = 0; i < levelEnemies; ++i) {
        // Drawn before temp moves on and overwritten each time round, so the last draw places the
        // health pack. In a first wave of four that draw has the bound 2, while the fourth enemy
        // takes point 3.
        spn = engine::Random::range(temp);
        // temp starts at -1, so the first enemy gets point 0. A point whose entry is unset is used
        // up all the same.
        ++temp;
        const int pick = engine::Random::range(static_cast<int>(spawnenemies.size()));
        if (temp >= points) {
            gaps_.report("the wave needs spawn point " + std::to_string(temp) +
                         " but enemyspawnpoints holds " + std::to_string(points) +
                         "; the rest of the wave is not sent");
            break;
        }
        const engine::SceneObject* point = enemyspawnpoints[static_cast<std::size_t>(temp)].get();
        const engine::SceneObject* enemy =
            spawnenemies.empty() ? nullptr : spawnenemies[static_cast<std::size_t>(pick)].get();
        if (point == nullptr || enemy == nullptr) {
            gaps_.report(point == nullptr ? "enemyspawnpoints entry " + std::to_string(temp)
                                          : std::string("spawnenemies"),
                         "is not set; no enemy is sent there");
            continue;
        }
        world.instantiate(*enemy, point->transform().position(), point->transform().rotation());
    }
    const engine::SceneObject* pack = pickhealth.get();
    // The range is tested before indexing because an empty enemyspawnpoints also gets this far:
    // the loop above breaks, it does not return.
    const engine::SceneObject* pack_point =
        spn >= 0 && spn < points ? enemyspawnpoints[static_cast<std::size_t>(spn)].get() : nullptr;
    if (pack == nullptr || pack_point == nullptr) {
        if (pack == nullptr) {
            gaps_.report("pickhealth", "is not set; the wave has no health pack");
        } else {
            gaps_.report("no spawn point " + std::to_string(spn) + " for the wave's health pack");
        }
        return;
    }
    world.instantiate(*pack, pack_point->transform().position(),
                      pack_point->transform().rotation());
}

}  // namespace sortie::combat
