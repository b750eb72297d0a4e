#pragma once
// The gun screen's readers: GunUI (assets/game/screens/guns.json) and its
// entry template GunItem (assets/game/templates/gun_item.json).

namespace giants {

void RegisterGunScreenContent();

} // namespace giants
