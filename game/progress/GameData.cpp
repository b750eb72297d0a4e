#include "game/progress/GameData.h"

#include "game/progress/GameOptions.h"
#include "game/progress/WeaponInfoList.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>

namespace giants {

platform::Ref<GameData> GameData::data;

void GameData::OnCreated() {
    // The catalogue is the process's: the same records across scene loads.
    WeaponInfoList = &WeaponInfoList::Catalogue();
}

void GameData::OnFirstFrame() {
    data = this;
    Init();
}

void GameData::Init() {
    if (!WeaponInfoList) WeaponInfoList = &WeaponInfoList::Catalogue();
    auto& store = platform::Settings();
    if (store.GetInt("FirstJoinGame", 0) == 0) {
        store.SetInt("FirstJoinGame", 1);
        WeaponInfoList->DelectInfo();
    }
    CoinFloat = store.GetInt("CoinFloat", 0);
    Level = store.GetInt("GameLevel", 1);
    Stage = store.GetInt("GameStage", 1);
}

void GameData::AddCoinFloat(int coin) {
    platform::Log::Info("");
    // In 64 bits, so a huge credit cannot wrap the balance negative.
    const long long sum = static_cast<long long>(CoinFloat) + coin;
    CoinFloat = static_cast<int>(std::clamp<long long>(sum, 0, 2147483647LL));
    platform::Settings().SetInt("CoinFloat", CoinFloat);
}

void GameData::NextLevel(int num) {
    Level += num;
    platform::Settings().SetInt("GameLevel", Level);
}

void GameData::NextStage(int num) {
    Stage += num;
    platform::Settings().SetInt("GameStage", Stage);
}

void GameData::OnFrame() {
    if (!GameOptions::debugKeys) return;
    auto* input = GetWorld().GetSystem<platform::InputSystem>();
    if (!input) return;
    if (input->KeyDown(platform::Key::J)) AddCoinFloat(100);
    if (input->KeyDown(platform::Key::N)) NextLevel(1);
}

} // namespace giants
