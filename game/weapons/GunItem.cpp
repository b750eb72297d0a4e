/*
 * Decides whether one gun entry is locked, shows that state, and turns a press into an event
 * carrying the owning screen, so the screen can recognise its own entries.
 */
#include "game/weapons/GunItem.h"

#include "game/progress/GameData.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace giants {

void GunItem::SetInfo() {
    if (!isUnclock) {
        // Without loaded progress the player counts as level 1. With UnclockLevel 5, level 4 shows
        // "LV.5" and returns before the overlay is touched; level 5 unlocks.
        const int level = GameData::data ? GameData::data->Level : 1;
        if (level < UnclockLevel) {
            if (platform::Text* t = LevelText.Get()) {
                t->text = "LV." + std::to_string(UnclockLevel);
                t->Object().SetActive(true);
            }
            return;
        }
        if (platform::Text* t = LevelText.Get()) t->Object().SetActive(false);
        isUnclock = true;
    }
    if (platform::SceneObject* white = WhiteObj.Get()) {
        // No owning screen: nothing is chosen, so every entry is plain.
        const bool owned = gunUI.Id().IsValid() && GetWorld().Resolve(gunUI.Id());
        // With gun 2 chosen, entry 2 loses its overlay and entry 3 keeps it.
        white->SetActive(!owned || GunId != chosenGunId);
    }
}

void GunItem::ClickItem() {
    if (!isUnclock) {
        GetWorld().Events().Send(GunItemLocked{gunUI, GunId, UnclockLevel});
        return;
    }
    GetWorld().Events().Send(GunItemClicked{gunUI, GunId});
}

bool GunItem::CallOperation(std::string_view name) {
    if (name == "ClickItem") return ClickItem(), true;
    return Component::CallOperation(name);
}

} // namespace giants
