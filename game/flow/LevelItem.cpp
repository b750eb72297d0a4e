#include "game/flow/LevelItem.h"

void LevelItem::OnFirstFrame() {}
void LevelItem::Init() {}
Build* LevelItem::GetBuild() {
    return nullptr;
}
void LevelItem::SetTitanNum() {}
void LevelItem::SetTotalHealth() {}
