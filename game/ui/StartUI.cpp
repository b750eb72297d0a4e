/*
 * Copies the level and coins from the shared GameData into the texts; later changes show only
 * after another Refresh or enabling.
 */
#include "game/ui/StartUI.h"

#include "game/progress/GameData.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

namespace giants {

void StartUI::OnEnabled() {
    Refresh();
}

void StartUI::Refresh() {
    GameData* data = GameData::data.Get();
    if (!data) return;
    if (platform::Text* t = LevelText.Get()) t->text = "LEVEL " + std::to_string(data->Level);
    if (platform::Text* t = CoinText.Get()) t->text = std::to_string(data->CoinFloat);
}

} // namespace giants
