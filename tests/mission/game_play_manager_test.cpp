/*
 * Checks what the level's manager does on its first run: it arms the owned guns, resets the
 * tallies and places the layout that belongs to the level. Input comes from the preferences and
 * from static state in GameManager and GamePlayManager, which has to be set before the first step.
 * start() builds the scene and runs one frame; tests that must change something between the two
 * call build() and step themselves, or pass start() a hook.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "mission_scene.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class GamePlayManagerTest : public MissionTest {};

// A gun's place in the weapon list is its number plus two: guns 1 and 3 arm positions 3 and 5. Gun
// 4 has a key, but its value 0 means not owned. The selected gun 3 gives position 5, the one
// weapon object left active.
TEST_F(GamePlayManagerTest, OwnedGunsAreArmedAndTheSelectedOneIsHeld) {
    auto& prefs = engine::preferences();
    prefs.set_int(core::GunKey(1), 1);
    prefs.set_int(core::GunKey(3), 1);
    prefs.set_int(core::GunKey(4), 0);
    prefs.set_int(core::kSelectedGun, 3);
    MissionScene scene = start(1);
    kits::WeaponList& list = *scene.weapons;
    std::vector<int> owned;
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(list.weapons.size()); ++p) {
        if (list.weapon_at(p)->haveWeapon) {
            owned.push_back(p);
        }
    }
    EXPECT_THAT(owned, ElementsAre(3, 5));
    EXPECT_EQ(list.firstWeapon, 5);
    EXPECT_EQ(list.current_index(), 5);
    for (std::size_t p = 0; p < list.weapons.size(); ++p) {
        EXPECT_EQ(list.weapons[p]->active_self(), p == 5) << p;
    }
}

// Eight weapons fill positions 0 to 7, so owned gun 7 (position 9) and selected gun 8 (position
// 10) both fall past the end. Both are logged, and with nothing to hold the current index stays at
// -1.
TEST_F(GamePlayManagerTest, GunOwnedBeyondTheListIsReportedNotRead) {
    engine::preferences().set_int(core::GunKey(7), 1);
    engine::preferences().set_int(core::kSelectedGun, 8);
    MissionScene scene = start(1, {.weapons = 8});
    EXPECT_EQ(lines_with("gun 7 is owned but the weapon list has no weapon at position 9").size(),
              1U);
    EXPECT_THAT(lines_with("no weapon at position 10"), Not(IsEmpty()));
    EXPECT_EQ(scene.weapons->current_index(), -1);
}

TEST_F(GamePlayManagerTest, StartResetsTheLevelAndPlacesItsLayout) {
    core::GameManager::Instance().CurrentLevel = 6;
    MissionScene scene = build({});
    // Leftovers of an earlier level, written after the build and before the first frame, so the
    // values checked below are the work of the manager's first run.
    GamePlayManager::Totalkills = 9;
    GamePlayManager::HeadShoots = 4;
    core::SaveData::Instance = std::make_unique<core::SaveData>();
    core::SaveData::Instance->Modes = 4;
    core::GameManager::Instance().Initialized = true;
    engine().step();

    EXPECT_EQ(GamePlayManager::instance.get(), scene.manager.get());
    EXPECT_EQ(core::SaveData::Instance->Modes, 2);
    EXPECT_EQ(GamePlayManager::TotalEnimes, 7);
    EXPECT_EQ(GamePlayManager::Totalkills, 0);
    EXPECT_EQ(GamePlayManager::HeadShoots, 0);
    EXPECT_EQ(scene.manager->current_environment(), &scene.manager->arrayOfEnviornment[1]);
    // Level 6 maps to layout 5, as layouts count from 0. The same number is remembered for a
    // retry.
    EXPECT_EQ(scene.manager->arrayOfEnviornment[1].RandomInt, 5);
    EXPECT_EQ(core::GameManager::RandomintForRetry, 5);
    EXPECT_EQ(MissionScene::placed_layouts(), std::vector<int>{5});
    engine::SceneObject* copy = engine().find("Layout5");
    ASSERT_NE(copy, nullptr);
    // The copy stands at the scene's placement point, which build() puts at z = 50.
    EXPECT_FLOAT_EQ(copy->transform().position().z, 50.0f);
    EXPECT_EQ(scene.text_of(scene.manager->RemainingCoins), "0$");
}

// Level 6 would pick layout 5 by itself; with the retry flag up, the remembered 2 wins. The flag
// is cleared as it is used, so the next start picks by level again.
TEST_F(GamePlayManagerTest, RetryReusesTheLastLayoutOnce) {
    core::GameManager::isretry = true;
    core::GameManager::RandomintForRetry = 2;
    MissionScene scene = start(6);
    EXPECT_EQ(MissionScene::placed_layouts(), std::vector<int>{2});
    EXPECT_EQ(scene.manager->arrayOfEnviornment[1].RandomInt, 2);
    EXPECT_EQ(core::GameManager::RandomintForRetry, 2);
    EXPECT_FALSE(core::GameManager::isretry);
}

class EnvironmentResetTest : public GamePlayManagerTest,
                             public ::testing::WithParamInterface<std::int32_t> {};

// The hook marks both environments with 9 before the first run. Level 1 puts environment 0 back to
// 0, while level 2 leaves its 9. Environment 1 is the one in use, so it ends at level minus one in
// both cases.
TEST_P(EnvironmentResetTest, OnlyLevelOneResetsEveryEnvironment) {
    const std::int32_t level = GetParam();
    MissionScene scene = start(level, {}, [](GameController&) {
        // The hook is handed the controller alone, so the manager is looked up by its object's
        // name.
        auto* manager = engine().find("GamePlayManager")->get_component<GamePlayManager>();
        for (EnvironmentData& environment : manager->arrayOfEnviornment) {
            environment.RandomInt = 9;
        }
    });
    EXPECT_EQ(scene.manager->arrayOfEnviornment[0].RandomInt, level == 1 ? 0 : 9);
    EXPECT_EQ(scene.manager->arrayOfEnviornment[1].RandomInt, level - 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, EnvironmentResetTest, ::testing::Values(1, 2));

TEST_F(GamePlayManagerTest, CoinLabelFollowsTheTally) {
    MissionScene scene = start(2);
    GamePlayManager& manager = *scene.manager;
    for (int add : {50, 50, 100}) {
        // No frame is stepped in this loop, so setting the tally has to update the label directly:
        // 50, 100, then 200.
        manager.Coins(manager.Coins() + add);
    }
    EXPECT_EQ(manager.Coins(), 200);
    EXPECT_EQ(scene.text_of(manager.RemainingCoins), "200$");
}

TEST_F(GamePlayManagerTest, NewSceneManagerTakesTheSlotOver) {
    host().scenes().add("GamePlay", [this](engine::Engine&) { build({}); });
    MissionScene first = start(1);
    // The id is copied because the slot is about to point at another manager, and comparing the
    // slot with itself would show nothing.
    const engine::ComponentId old = GamePlayManager::instance.id();
    engine().load_scene("GamePlay");
    engine().run_frames(2);
    ASSERT_TRUE(GamePlayManager::instance);
    EXPECT_NE(GamePlayManager::instance.id(), old);
    // The old manager went away with its scene, and a reference to it now tests false.
    EXPECT_FALSE(first.manager);
}

TEST_F(GamePlayManagerTest, ALayoutHoldingAManagerStillEndsTheFrame) {
    // Each placed copy's manager places the layout again when it first runs.
    core::GameManager::Instance().CurrentLevel = 1;
    // Built without a step, so that the layout can be given its own manager before anything runs.
    // That manager shares the environments, including the very layout it sits in, so the placing
    // would go on without end within one frame if the engine did not put off further first runs.
    MissionScene scene = build({});
    engine::SceneObject& layout = *scene.manager->arrayOfEnviornment[1].arrayOfSpawnLevels[0];
    layout.add_component<GamePlayManager>().arrayOfEnviornment = scene.manager->arrayOfEnviornment;
    engine().step();
    EXPECT_THAT(lines_with("waits for the next frame's first runs"), Not(IsEmpty()));
    const std::size_t after_one = MissionScene::placed_layouts().size();
    engine().step();
    EXPECT_GT(MissionScene::placed_layouts().size(), after_one)
        << "the copies' first runs come a frame later";
}

TEST_F(GamePlayManagerTest, MissingLayoutIsReportedAndNothingIsPlaced) {
    // Level 25 needs position 24, but three layouts end at position 2.
    start(25, {.levels = 3});
    EXPECT_EQ(lines_with("the environment has no layout at position 24").size(), 1U);
    EXPECT_THAT(MissionScene::placed_layouts(), IsEmpty());
    EXPECT_FALSE(core::GameManager::isretry);
}

TEST_F(GamePlayManagerTest, MissingEnvironmentIsReportedAndNothingIsPlaced) {
    // Shrinking the list to one entry leaves position 0 and removes position 1, which the level
    // needs.
    MissionScene scene = start(1, {}, [](GameController&) {
        engine()
            .find("GamePlayManager")
            ->get_component<GamePlayManager>()
            ->arrayOfEnviornment.resize(1);
    });
    EXPECT_EQ(lines_with("arrayOfEnviornment has no environment at position 1").size(), 1U);
    EXPECT_EQ(scene.manager->current_environment(), nullptr);
    EXPECT_THAT(MissionScene::placed_layouts(), IsEmpty());
}

}  // namespace
}  // namespace sortie::mission::testing
