#include "game/progress/GameData.h"

#include "game/progress/GameOptions.h"
#include "game/progress/WeaponInfoList.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/settings/SettingsStore.h"

#include <algorithm>
#include <string>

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
    // Saved values outside what the game can reach (a hand-edited or damaged
    // store) are mended and the mended value stored: the balance is never
    // below 0, the displayed level and the stage never below 1.
    CoinFloat = Mended(store, "CoinFloat", 0, 0);
    Level = Mended(store, "GameLevel", 1, 1);
    Stage = Mended(store, "GameStage", 1, 1);
}

int GameData::Mended(platform::SettingsStore& store, const char* key, int fallback, int lowest) {
    const int stored = store.GetInt(key, fallback);
    if (stored >= lowest) return stored;
    platform::Log::Error(std::string("stored \"") + key + "\" " + std::to_string(stored) + " is below " +
                         std::to_string(lowest) + "; using " + std::to_string(lowest));
    store.SetInt(key, lowest);
    return lowest;
}

namespace {

/// value + num, held within lowest .. the largest int (a counter at the top stays there).
int Saturated(int value, int num, int lowest) {
    const long long sum = static_cast<long long>(value) + num;
    return static_cast<int>(std::clamp<long long>(sum, lowest, 2147483647LL));
}

} // namespace

void GameData::AddCoinFloat(int coin) {
    platform::Log::Info("");
    // In 64 bits, so a huge credit cannot wrap the balance negative.
    const long long sum = static_cast<long long>(CoinFloat) + coin;
    CoinFloat = static_cast<int>(std::clamp<long long>(sum, 0, 2147483647LL));
    platform::Settings().SetInt("CoinFloat", CoinFloat);
}

void GameData::NextLevel(int num) {
    Level = Saturated(Level, num, 1);
    platform::Settings().SetInt("GameLevel", Level);
}

void GameData::NextStage(int num) {
    Stage = Saturated(Stage, num, 1);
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
