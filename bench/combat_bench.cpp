#include <benchmark/benchmark.h>

#include <cmath>

#include "combat/body_part.hpp"
#include "combat/enemy_damage.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/kits/minimap/minimap.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/player.hpp"

namespace {

using namespace sortie;
using engine::Engine;
using engine::SceneObject;
using engine::Vec3;

SceneObject& enemy_template(Engine& world) {
    SceneObject& root = world.create_template("Enemy");
    auto& ai = root.add_component<kits::EnemyAI>();
    root.add_component<combat::EnemyDamage>();
    root.add_component<kits::MinimapItem>();
    SceneObject& torso = world.create_object("Torso", &root);
    torso.transform().set_local_position({0.0f, 1.0f, 0.0f});
    torso.add_component<combat::BodyPart>().enemy = &ai;
    world.create_object("KillMark", &root).set_active(false);
    SceneObject& head = world.create_object("Head", &root);
    head.transform().set_local_position({0.0f, 1.7f, 0.0f});
    head.add_component<combat::BodyPart>().enemy = &ai;
    return root;
}

Vec3 on_ring(int i, int count, float radius) {
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
    return {radius * std::cos(angle), 0.0f, radius * std::sin(angle)};
}

// One gameplay frame: every live enemy's AI walks or strikes, publishes its hit points, and the
// player fires one aimed shot through the body parts. `alive` enemies are alive; `gone` more were
// killed and removed before, and must cost nothing. A player that walks makes every enemy turn
// every frame; one standing still is walked at straight, each enemy keeping its heading.
void play_frames(benchmark::State& state, int alive, int gone, bool player_walks) {
    Engine& world = Engine::reset();
    auto& player = world.create_object("Player").add_component<kits::ShooterPlayer>();
    player.hit_points = player.max_hit_points = 1e12f;
    SceneObject& original = enemy_template(world);
    for (int i = 0; i < gone; ++i) {
        world.instantiate(original, on_ring(i, gone, 55.0f), engine::Quat::identity());
    }
    world.step();
    for (auto* enemy : world.find_objects_of_type<combat::EnemyDamage>()) {
        kits::Hit kill;
        kill.damage = 1e6f;
        enemy->ApplyDamage(kill);
        world.destroy(enemy->object());
    }
    world.step();
    for (int i = 0; i < alive; ++i) {
        world.instantiate(original, on_ring(i, alive, 50.0f), engine::Quat::identity());
    }
    world.run_frames(2);

    kits::Hit shot;
    shot.from_player = true;  // no damage: the enemies stay alive for every frame
    int frame = 0;
    for (auto _ : state) {
        if (player_walks) {
            player.transform().set_position(on_ring(frame++ % 360, 360, 3.0f));
        }
        world.step();
        benchmark::DoNotOptimize(
            kits::fire_ray({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 200.0f, shot));
    }
    state.SetComplexityN(alive);
    state.SetItemsProcessed(state.iterations() * alive);
    Engine::reset();
}

// range(0) enemies alive, range(1) gone; the player stands still.
void BM_GameplayFrame(benchmark::State& state) {
    play_frames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
}
BENCHMARK(BM_GameplayFrame)->ArgsProduct({{4, 40, 400}, {0}})->Complexity(benchmark::oN);
BENCHMARK(BM_GameplayFrame)->ArgsProduct({{4, 40, 400}, {4000}});

// range(0) enemies alive, each turning toward a player that walks a small circle.
void BM_GameplayFrameWalkingPlayer(benchmark::State& state) {
    play_frames(state, static_cast<int>(state.range(0)), 0, true);
}
BENCHMARK(BM_GameplayFrameWalkingPlayer)->Arg(400);

}  // namespace
