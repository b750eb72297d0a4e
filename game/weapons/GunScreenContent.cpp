/*
 * Connects content files to the gun screen: each reader gets or adds its component on the object
 * being loaded and fills that component's references by field name. The readers set references
 * only; ids, levels and lock state come later from GunUI::Init.
 */
#include "game/weapons/GunScreenContent.h"

#include "game/content/ContentRegistry.h"
#include "game/weapons/GunItem.h"
#include "game/weapons/GunUI.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace giants {

void RegisterGunScreenContent() {
    // The names passed to the reader are the keys of the content file, so renaming one here means
    // changing the files too.
    RegisterComponentReader("GunUI", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<GunUI>(o);
        r.Ref("CoinText", c.CoinText);
        r.Ref("GunImage", c.GunImage);
        r.Ref("GunNameText", c.GunNameText);
        r.Ref("GunlevelBar", c.GunlevelBar);
        r.Ref("GunlevelText", c.GunlevelText);
        r.Ref("GunForce", c.GunForce);
        r.Ref("GunAttackTime", c.GunAttackTime);
        r.Ref("GunCrit", c.GunCrit);
        r.Object("GunItemParent", c.GunItemParent);
        r.Object("ItemPrefab", c.ItemPrefab);
        r.Ref("UpgradeBtn", c.UpgradeBtn);
        r.Ref("UpgradeCoinText", c.UpgradeCoinText);
        r.Ref("LockedNote", c.LockedNote);
    });
    // gunUI, GunId and UnclockLevel are not read here, since they differ for every copy made from
    // the template.
    RegisterComponentReader("GunItem", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<GunItem>(o);
        r.Ref("GunWhiteImage", c.GunWhiteImage);
        r.Ref("GunYellowImage", c.GunYellowImage);
        r.Object("WhiteObj", c.WhiteObj);
        r.Ref("LevelText", c.LevelText);
    });
}

} // namespace giants
