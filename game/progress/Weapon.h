#pragma once
// Weapon: one gun's fixed definition in the catalogue (authored data).

#include <string>

namespace giants {

struct Weapon {
    /// Gun id: keys the record, the stored level, the stands and the HUD pictures.
    int WeaponId = 0;
    /// Name shown on the gun screen.
    std::string WeaponName;
    /// Level cap of the upgrade rule and the denominator of the level display.
    int MaxLevel = 1;
    /// Force at level 0 and per level.
    float defaultForce = 0.0f;
    float addForce = 0.0f;
    /// Seconds between shots at level 0, and taken off per level.
    float defaultAttackTime = 0.0f;
    float addAttackTime = 0.0f;
    /// Critical chance in percent at level 0, and gained per level.
    int defaultCrit = 0;
    int addCrit = 0;
    /// Price of the upgrade from level 0, and its increase per level.
    int upgradeCoin = 0;
    int addUpgradeCoin = 0;
    /// Displayed level from which the gun can be chosen on the gun screen.
    int UnclockLevel = 1;
    /// The gun model's template name (ContentTemplate): the catalogue outlives worlds.
    std::string Prefab;
    /// Picture names: highlighted and plain entry pictures, and the large picture.
    std::string GunYellowSprite;
    std::string GunWhiteSprite;
    std::string GunSprite;
};

} // namespace giants
