/*
 * Connects level content to LevelItem by registering a reader that fills the component's
 * references under fixed keys.
 */
#include "game/combat/LevelContent.h"

#include "game/combat/Build.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/GunBar.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Player.h"
#include "game/content/ContentRegistry.h"

namespace giants {

void RegisterLevelContent() {
    RegisterComponentReader("LevelItem", [](platform::SceneObject& o, ContentReader& r) {
        // An object that already has a LevelItem gets that one filled, not a second.
        auto& c = GetOrAddComponent<LevelItem>(o);
        r.Refs("builds", c.builds);
        r.Refs("giants", c.giants);
        r.Refs("gunBars", c.gunBars);
        r.Ref("player", c.player);
    });
}

} // namespace giants
