/*
 * Prepares a gameplay scene in two steps. on_create claims the shared instance, marks the owned
 * guns and selects the stored one; on_start then picks the environment, resets the kill counters
 * and places the layout. SpawnRnadom depends on the environment index set just before it, and it
 * shares a retry flag and the last layout index with core::GameManager, which is how a retry gets
 * the same layout again. Missing scene references are reported and skipped, so the rest of the
 * setup still runs.
 */
#include "mission/game_play_manager.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "core/save_data.hpp"
#include "mission/clamped.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"

namespace sortie::mission {

engine::Ref<GamePlayManager> GamePlayManager::instance;
std::int32_t GamePlayManager::TotalEnimes = 0;
std::int32_t GamePlayManager::TotalWaves = 0;
std::int32_t GamePlayManager::HeadShoots = 0;
std::int32_t GamePlayManager::Totalkills = 0;
engine::Ref<kits::WeaponBehavior> GamePlayManager::MyWeapon;

// The registration is a side effect of this initialiser; the bool itself carries no information.
// The callback puts the class's other static members back to their starting values, so a new
// static needs its own line here.
const bool GamePlayManager::class_wide_reset_registered_ =
    engine::Engine::register_class_wide_reset([] {
        instance.reset();
        TotalEnimes = 0;
        TotalWaves = 0;
        HeadShoots = 0;
        Totalkills = 0;
        MyWeapon.reset();
    });

namespace {
// Shop entry n, stored key "Gun" + n and weapon list position n + 2 are the same gun; the first
// two positions are the kit's own.
constexpr std::int32_t kShopGunOffset = 2;
}  // namespace

// The tally is stored even when no label is set. A value of 150 shows as "150$".
void GamePlayManager::Coins(std::int32_t value) {
    _coins = value;
    if (engine::Text* label = RemainingCoins.get()) {
        label->text = std::to_string(value) + "$";
    }
}

void GamePlayManager::intro_panel(bool show) {
    if (engine::SceneObject* panel = IntroPanel.get()) {
        panel->set_active(show);
    }
}

// Before on_start the index is -1, which gives nullptr. The result points into arrayOfEnviornment,
// so it must not be kept across a change to that vector's size.
EnvironmentData* GamePlayManager::current_environment() {
    if (currentLoadedEnvironment_ < 0 ||
        static_cast<std::size_t>(currentLoadedEnvironment_) >= arrayOfEnviornment.size()) {
        return nullptr;
    }
    return &arrayOfEnviornment[static_cast<std::size_t>(currentLoadedEnvironment_)];
}

void GamePlayManager::on_create() {
    if (!instance) {
        instance = this;
    }
    auto& prefs = engine::preferences();
    if (kits::WeaponList* list = weapon.get()) {
        const auto length = static_cast<std::int32_t>(list->weapons.size());
        for (std::int32_t k = 0; k < length; ++k) {
            // Only a stored value of exactly 1 counts as owned. For k = 0 the gun marked is the
            // one at list position 2.
            if (prefs.get_int(core::GunKey(k), core::kGunDefault) != 1) {
                continue;
            }
            if (kits::WeaponBehavior* gun = list->weapon_at(k + kShopGunOffset)) {
                gun->haveWeapon = true;
            } else {
                gaps_.report("gun " + std::to_string(k) +
                             " is owned but the weapon list has no weapon at position " +
                             std::to_string(k + kShopGunOffset));
            }
        }
        // The stored selection is a shop number, so it needs the same shift as the loop above: a
        // stored 1 selects list position 3.
        const std::int32_t selected = clamped_add(
            prefs.get_int(core::kSelectedGun, core::kSelectedGunDefault), kShopGunOffset);
        list->firstWeapon = selected;
        list->selectWeapon(selected);
    } else {
        gaps_.report("the weapon list is not set; no gun is armed");
    }
    // Clears the layout index of all environments on level 1. SpawnRnadom later sets the chosen
    // environment's index again, so the zero lasts in the others.
    if (core::GameManager::Instance().CurrentLevel == 1) {
        for (EnvironmentData& environment : arrayOfEnviornment) {
            environment.RandomInt = 0;
        }
    }
    // Puts "0$" on the label from the start, in place of the text authored in the scene.
    Coins(0);
}

void GamePlayManager::on_start() {
    std::int32_t mode = 2;
    if (core::SaveData* record = core::SaveData::Instance.get()) {
        record->Modes = 2;
        mode = record->Modes;
    } else {
        engine::Log::error("GamePlayManager: there is no save record to set the game mode on");
    }
    // The mode is 2 with or without a save record, so the position is 1 and the array needs at
    // least two environments for a layout to be placed.
    const std::int32_t chosen = mode - 1;
    if (static_cast<std::size_t>(chosen) < arrayOfEnviornment.size()) {
        currentLoadedEnvironment_ = chosen;
    } else {
        gaps_.report("arrayOfEnviornment",
                     "has no environment at position " + std::to_string(chosen) + " (it holds " +
                         std::to_string(arrayOfEnviornment.size()) + "); no layout is placed");
    }
    MyWeapon = engine::Engine::current().find_object_of_type<kits::WeaponBehavior>();

    const std::int32_t level = core::GameManager::Instance().CurrentLevel;
    // Level 3 starts with 4 enemies to kill.
    TotalEnimes = clamped_add(level, 1);
    HeadShoots = 0;
    Totalkills = 0;
    // Must come after currentLoadedEnvironment_ is set; with the index still at -1 it would return
    // without placing anything.
    SpawnRnadom();
}

void GamePlayManager::SpawnRnadom() {
    EnvironmentData* environment = current_environment();
    if (environment == nullptr) {
        return;
    }
    // A retry reuses the index saved by the last normal start. Otherwise level 4 gives index 3,
    // which is saved at once for a later retry.
    if (core::GameManager::isretry) {
        environment->RandomInt = core::GameManager::RandomintForRetry;
    } else {
        environment->RandomInt = clamped_add(core::GameManager::Instance().CurrentLevel, -1);
        core::GameManager::RandomintForRetry = environment->RandomInt;
    }
    const std::int32_t index = environment->RandomInt;
    // The sign is tested before the cast, so an index of -1, as level 0 would give, ends up as a
    // null layout and a report.
    engine::SceneObject* layout =
        index >= 0 && static_cast<std::size_t>(index) < environment->arrayOfSpawnLevels.size()
            ? environment->arrayOfSpawnLevels[static_cast<std::size_t>(index)].get()
            : nullptr;
    engine::SceneObject* place = environment->spawnPostion.get();
    if (layout == nullptr) {
        gaps_.report("the environment has no layout at position " + std::to_string(index) +
                     " (arrayOfSpawnLevels holds " +
                     std::to_string(environment->arrayOfSpawnLevels.size()) +
                     "); no layout is placed");
    } else if (place == nullptr) {
        gaps_.report("the environment's spawnPostion is not set; layout " + std::to_string(index) +
                     " is not placed");
    } else {
        engine::Engine::current().instantiate(*layout, place->transform().position(),
                                              place->transform().rotation());
    }
    // The flag covers one start; left set, the next level would get the old layout again.
    core::GameManager::isretry = false;
}

// Sets the flag and nothing more: the layout is placed when SpawnRnadom next runs.
void GamePlayManager::Retry() {
    core::GameManager::isretry = true;
}

void GamePlayManager::describe(engine::Fields& fields) {
    fields("arrayOfEnviornment", arrayOfEnviornment);
    fields("IntroPanel", IntroPanel);
    fields("player", player);
    fields("weapon", weapon);
    fields("RemainingCoins", RemainingCoins);
    fields.handler("intro_panel", [this](bool show) { intro_panel(show); });
    fields.handler("Retry", [this] { Retry(); });
}

}  // namespace sortie::mission
