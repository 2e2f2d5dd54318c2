/*
 * Checks the player that the game puts in place of the kit's own: how damage and healing lead to a
 * lost level, and how a restart brings the level back. Calls on the player act at once on its
 * health and on GameManager's status, while the health bar and the repeated reports are checked
 * after frames have run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "mission/components.hpp"
#include "mission_scene.hpp"
#include "platform/engine/component_registry.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/components.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission::testing {
namespace {

// The mission components are registered after the kit's, and the kit's name then yields the game's
// type. The cast checks the type of the object actually made.
TEST_F(MissionTest, ScenesNamingTheKitPlayerGetTheGamesPlayer) {
    engine::ComponentRegistry registry;
    kits::register_kit_components(registry);
    register_mission_components(registry);
    engine::SceneObject& object = engine().create_object("Soldier");
    EXPECT_NE(dynamic_cast<GamePlayer*>(&registry.add_to(object, "ShooterPlayer")), nullptr);
}

TEST_F(MissionTest, PlayerKilledInTheLevelLosesItOnceAndKeepsReporting) {
    MissionScene scene = start(1);
    GamePlayer& player = *scene.kit_player;
    player.ApplyDamage(60.0f);
    engine().step();
    EXPECT_TRUE(core::GameManager::Instance().GameStatus.empty());
    EXPECT_FLOAT_EQ(player.health_slider->value(), 40.0f);

    // Health goes from 100 to 40 and then below zero. The status is read before another step, so
    // the loss must be reported within this very call.
    player.ApplyDamage(45.0f);
    // The loss is reported before the kit's own death handling.
    EXPECT_EQ(core::GameManager::Instance().GameStatus, "Loose");
    EXPECT_TRUE(player.dead());
    EXPECT_TRUE(scene.controller->level_decided());
    engine().run_frames(3);
    EXPECT_FALSE(player.health_slider->object().active_self());
    EXPECT_EQ(count_line("[info] dead"), 1);
    // One warning for each of the three frames: the dead player goes on reporting, but the level
    // is already decided and no second advertisement is asked for.
    EXPECT_EQ(count_line("[warning] Game loose being called multiple times !"), 3);
    EXPECT_EQ(services::AdManager::interstitial_requests(), 1);
}

// 100 - 90 + 40 - 45 leaves 5; without the healing the last hit would have met just 10.
TEST_F(MissionTest, HealedPlayerSurvivesWhatWouldHaveKilledIt) {
    MissionScene scene = start(1);
    GamePlayer& player = *scene.kit_player;
    player.ApplyDamage(90.0f);
    player.Heal(40.0f);
    player.ApplyDamage(45.0f);
    engine().step();
    EXPECT_FALSE(player.dead());
    EXPECT_FLOAT_EQ(player.hit_points, 5.0f);
    EXPECT_TRUE(core::GameManager::Instance().GameStatus.empty());
}

TEST_F(MissionTest, RestartRetriesTheLevel) {
    host().scenes().add("GamePlay", [](engine::Engine& e) { e.create_object("Again"); });
    // A scene named GamePlay has to be active first, and the mission is built into it, so its
    // controller vanishing later shows that the scene was really loaded again.
    engine().load_scene("GamePlay");
    engine().step();
    MissionScene scene = start(6);
    scene.kit_player->Restart();
    EXPECT_TRUE(core::GameManager::isretry);
    EXPECT_EQ(core::GameManager::RandomintForRetry, 5);
    engine().step();
    EXPECT_NE(engine().find("Again"), nullptr);
    EXPECT_EQ(engine().find("GameController"), nullptr);
}

}  // namespace
}  // namespace sortie::mission::testing
