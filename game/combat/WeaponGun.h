#pragma once
// WeaponGun: the component on the root of each gun model. The player copies
// the catalogue record's stats onto it at the pick-up.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace giants {

class Bullet;

class WeaponGun : public platform::Component {
    GIANTS_COMPONENT(WeaponGun)
public:
    /// Seconds between shots, copied from the record at the pick-up.
    float AttackTime = 0.5f;
    /// Damage of one bullet, copied from the record.
    float Force = 10.0f;
    /// Critical chance in percent, copied from the record.
    int Crit = 0;
    /// Muzzle marker of the model (the firing code does not use it).
    platform::ObjectRef FirePoint;
    /// Impact effect template for shots that hit a building or a wall.
    platform::ObjectRef Effect;
    /// Muzzle-flash child, switched on at each shot.
    platform::ObjectRef Fire;
    /// The bullet this gun fires (the Bullet on the bullet template).
    platform::Ref<Bullet> BulletPrefab;
};

} // namespace giants
