/*
 * Ties the type names "WeaponGun" and "GunBar" in content files to functions that get or add that
 * component on an object and fill its fields from JSON.
 */
#include "game/combat/WeaponsContent.h"

#include "game/combat/Bullet.h"
#include "game/combat/GunBar.h"
#include "game/combat/WeaponGun.h"
#include "game/content/ContentRegistry.h"

namespace giants {

void RegisterWeaponsContent() {
    RegisterComponentReader("WeaponGun", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<WeaponGun>(o);
        r.Float("AttackTime", c.AttackTime);
        r.Float("Force", c.Force);
        r.Int("Crit", c.Crit);
        r.Object("FirePoint", c.FirePoint);
        r.Object("Effect", c.Effect);
        r.Object("Fire", c.Fire);
        // Filled in only once the whole file is built, unlike the object references above, which
        // are resolved at once.
        r.Ref("BulletPrefab", c.BulletPrefab);
    });
    RegisterComponentReader("GunBar", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<GunBar>(o);
        r.Int("GunId", c.GunId, Need::Required);
        r.Objects("GunPrefab", c.GunPrefab);
        r.Object("GunParent", c.GunParent);
    });
}

} // namespace giants
