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

void Player_Attributes::describe(engine::Fields& fields) {
    fields("PlayerObject", PlayerObject);
    fields("PlayerControls", PlayerControls);
}

void Game_Dialogues::describe(engine::Fields& fields) {
    fields("LevelComplete", LevelComplete);
    fields("FinalComplete", FinalComplete);
    fields("LevelFailed", LevelFailed);
    fields("ReasonObject", ReasonObject);
    fields("GameOverLogo", GameOverLogo);
    fields("GameOverText", GameOverText);
    fields("GameExit", GameExit);
    fields("PauseMenu", PauseMenu);
    fields("HelpScreen", HelpScreen);
    fields("LoadingScreen", LoadingScreen);
    fields("FillBar", FillBar);
    fields("Timer", Timer);
    fields("Timer_txt", Timer_txt);
    fields("InstructionText", InstructionText);
    fields("autoshot", autoshot);
    fields("notautoshot", notautoshot);
}

void SFX_Objects::describe(engine::Fields& fields) {
    fields("BGMusicLoops", BGMusicLoops);
    fields("LevelCompleteSFX", LevelCompleteSFX);
    fields("LevelFailedSFX", LevelFailedSFX);
    fields("CountDown", CountDown);
}

void GameOver::describe(engine::Fields& fields) {
    fields("Icon", Icon);
    fields("Reason", Reason);
}

void EnvironmentData::describe(engine::Fields& fields) {
    fields("environment", environment);
    fields("placePosition", placePosition);
    fields("arrayOfSpawnLevels", arrayOfSpawnLevels);
    fields("spawnPostion", spawnPostion);
    fields("RandomInt", RandomInt);
}

}  // namespace sortie::mission
