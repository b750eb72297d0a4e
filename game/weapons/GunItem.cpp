/*
 * Draws one gun's entry from the fields GunUI fills in and the player's level, and passes clicks
 * on an unlocked entry to GunUI, whose refresh calls SetInfo again.
 */
#include "game/weapons/GunItem.h"

#include "game/flow/GameData.h"
#include "game/weapons/GunUI.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

void GunItem::SetInfo() {
    if (!isUnclock) {
        const int level = GameData::data ? GameData::data->Level : 1;
        if (level < UnclockLevel) {
            if (platform::Text* t = LevelText.Get()) {
                t->text = "LV." + std::to_string(UnclockLevel);
                t->Object().SetActive(true);
            }
            // Leaves WhiteObj as it was, so the overlay follows the choice on unlocked entries
            // only. At level 3, an UnclockLevel of 5 stops here showing LV.5.
            return;
        }
        if (platform::Text* t = LevelText.Get()) t->Object().SetActive(false);
        isUnclock = true;
    }
    if (platform::SceneObject* white = WhiteObj.Get()) {
        const GunUI* ui = gunUI.Get();
        white->SetActive(!ui || GunId != ui->_weaponId);
    }
}

void GunItem::ClickItem() {
    if (!isUnclock) return;
    if (GunUI* ui = gunUI.Get()) ui->ClickGunItem(GunId);
}

bool GunItem::CallOperation(std::string_view name) {
    if (name == "ClickItem") return ClickItem(), true;
    return Component::CallOperation(name);
}
