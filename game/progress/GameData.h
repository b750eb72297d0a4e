#pragma once
// GameData: the live record of the saved progress (coins, displayed level,
// stage) and the way to the weapon catalogue. Every change is written to the
// settings store at once.
//
// Lifecycle:
//   first frame  sets `data`, then Init(): on the first run (no
//                "FirstJoinGame") stores 1 there and resets the weapon
//                records; then loads "CoinFloat", "GameLevel", "GameStage",
//                mending (and storing) a value below its floor: coins 0,
//                level and stage 1.
//   each frame   the debug keys J (+100 coins) and N (displayed level + 1),
//                when GameOptions::debugKeys is on.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class SettingsStore;
}

namespace giants {

class WeaponInfoList;

class GameData : public platform::Component {
    GIANTS_COMPONENT(GameData)
public:
    /// The live record (set at the first frame).
    static platform::Ref<GameData> data;

    /// The process-wide weapon catalogue (WeaponInfoList::Catalogue()).
    giants::WeaponInfoList* WeaponInfoList = nullptr;
    /// Coin balance, never below 0 ("CoinFloat").
    int CoinFloat = 0;
    /// Displayed level number from 1 ("GameLevel").
    int Level = 1;
    /// Completed passes through the level list plus 1 ("GameStage").
    int Stage = 1;

    /// First-run handling and loading of the three progress values.
    void Init();
    /// Adds `coin` (may be negative) to the balance, clamped at 0, and stores it.
    void AddCoinFloat(int coin);
    /// Level += num (held at the top of an int, never below 1) and store.
    void NextLevel(int num);
    /// Stage += num (held at the top of an int, never below 1) and store.
    void NextStage(int num);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    /// The stored int under `key` (`fallback` when absent); one below `lowest`
    /// is replaced by `lowest` in the store, with one error line.
    static int Mended(platform::SettingsStore& store, const char* key, int fallback, int lowest);
};

} // namespace giants
