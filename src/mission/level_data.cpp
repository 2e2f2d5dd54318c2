/*
 * Lists the members of the level structs to engine::Fields, each under its own member name.
 * Level_Data is the root: its spawns, items, objectives and reward brackets are structs with
 * describe functions of their own.
 */
#include "mission/level_data.hpp"

namespace sortie::mission {

void PlayerSpawn::describe(engine::Fields& fields) {
    fields("PlayerIndex", PlayerIndex);
    fields("SpawnPoint", SpawnPoint);
}

void ItemSpawner::describe(engine::Fields& fields) {
    fields("Item", Item);
    fields("SpawnPoint", SpawnPoint);
}

void Objectives_Info::describe(engine::Fields& fields) {
    fields("FinishPoint", FinishPoint);
    fields("Instruction", Instruction);
}

void Reward_Info::describe(engine::Fields& fields) {
    // RewardTypes has a names table in the header, indexed by value, so the enumerators and the
    // names must keep the same order.
    fields("RewardType", RewardType);
    fields("RewardAmount", RewardAmount);
}

void Reward_Data::describe(engine::Fields& fields) {
    fields("MinTime", MinTime);
    fields("MaxTime", MaxTime);
    fields("RewardInfo", RewardInfo);
}

void Level_Data::describe(engine::Fields& fields) {
    fields("LevelObject", LevelObject);
    fields("PrimaryPlayer", PrimaryPlayer);
    fields("EnableSecondarySpawns", EnableSecondarySpawns);
    fields("SecondaryPlayers", SecondaryPlayers);
    fields("Items", Items);
    fields("Objectives", Objectives);
    fields("isTimeBased", isTimeBased);
    fields("Minutes", Minutes);
    fields("Seconds", Seconds);
    fields("GiveReward", GiveReward);
    fields("RewardLevels", RewardLevels);
}

}  // namespace sortie::mission
