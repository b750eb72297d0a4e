#pragma once

namespace giants {

// The weapons folder's component readers for the game's content.

/// Registers the readers of WeaponGun, GunBar and the gun screen's parts.
void RegisterWeaponsContent();

} // namespace giants
