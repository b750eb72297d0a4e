/*
 * Fills the finish screen from GameData and GameManager and shows one of its two panels. The
 * one-argument ShowFinish picks a reason and passes on to the other, which does the work. Widgets
 * are tested one by one, so a screen lacking some of them still shows the rest.
 */
#include "game/ui/FinishUI.h"

#include "game/combat/GameManager.h"
#include "game/progress/GameData.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

namespace giants {

const char* FinishUI::ReasonText(LevelEndReason reason) {
    switch (reason) {
    case LevelEndReason::PlayerTrampled:
        return "TRAMPLED";
    case LevelEndReason::TownDestroyed:
        return "TOWN DESTROYED";
    case LevelEndReason::GiantsDefeated:
        break;
    }
    return "";
}

void FinishUI::ShowFinish(bool isVictory) {
    ShowFinish(isVictory, isVictory ? LevelEndReason::GiantsDefeated : LevelEndReason::TownDestroyed);
}

void FinishUI::ShowFinish(bool isVictory, LevelEndReason reason) {
    if (platform::Text* t = FailureReason.Get()) t->text = isVictory ? "" : ReasonText(reason);
    // Without game data the level and balance keep the text they had, while the coin line below
    // reads "+ 0" when there is no manager.
    if (GameData* data = GameData::data.Get()) {
        if (platform::Text* t = LevelText.Get()) t->text = "LEVEL " + std::to_string(data->Level);
        if (platform::Text* t = CoinText.Get()) t->text = std::to_string(data->CoinFloat);
    }
    if (platform::SceneObject* v = Victory.Get()) v->SetActive(isVictory);
    if (platform::SceneObject* f = Failure.Get()) f->SetActive(!isVictory);
    const int coins = GameManager::instance ? GameManager::instance->AddCoin : 0;
    const std::string line = "+ " + std::to_string(coins);
    if (platform::Text* t = VictoryAddCoin.Get()) t->text = line;
    if (platform::Text* t = FailureAddCoin.Get()) t->text = line;
}

} // namespace giants
