#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/fields.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::mission {

/// Where one player of the controller's list starts.
struct PlayerSpawn {
    /// 0-based position in the controller's Players.
    std::int32_t PlayerIndex = 0;
    /// The object whose position and rotation the player takes.
    engine::ObjectRef SpawnPoint;

    void describe(engine::Fields& fields);
};

struct ItemSpawner {
    engine::ObjectRef Item;
    engine::ObjectRef SpawnPoint;

    void describe(engine::Fields& fields);
};

/// One step of the finish-point chain.
struct Objectives_Info {
    /// May be empty: the step still counts and its instruction still shows.
    engine::ObjectRef FinishPoint;
    std::string Instruction;

    void describe(engine::Fields& fields);
};

enum class RewardTypes : std::int32_t { Coins = 0, Other = 1 };

struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    std::int32_t RewardAmount = 0;

    void describe(engine::Fields& fields);
};

/// A time-reward bracket, in whole percent of the time limit left, both ends included.
struct Reward_Data {
    std::int32_t MinTime = 0;
    std::int32_t MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;

    void describe(engine::Fields& fields);
};

/// One level of the gameplay scene.
struct Level_Data {
    engine::ObjectRef LevelObject;
    PlayerSpawn PrimaryPlayer;
    bool EnableSecondarySpawns = false;
    std::vector<PlayerSpawn> SecondaryPlayers;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission

template <>
struct sortie::engine::EnumNames<sortie::mission::RewardTypes> {
    static constexpr std::array<std::string_view, 2> names{"Coins", "Other"};
};
