/*
 * Keeps coin, level and stage counters in memory by plain addition, and publishes the component
 * through `data` at its first frame.
 */
#include "game/flow/GameData.h"

#include "game/weapons/WeaponInfoList.h"

platform::Ref<GameData> GameData::data;

void GameData::OnCreated() {}
void GameData::OnFirstFrame() {
    data = this;
    Init();
}
void GameData::OnFrame() {}
void GameData::Init() {}
void GameData::AddCoinFloat(int coin) {
    CoinFloat += coin;
}
void GameData::NextLevel(int num) {
    Level += num;
}
void GameData::NextStage(int num) {
    Stage += num;
}
