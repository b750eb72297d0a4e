#pragma once
// The events a level sends up while it is played, on its world's event table
// (platform/core/EventTable.h): delivered at once and in order, so a listener
// runs exactly where the sender would have called it. The HUD, the screens,
// the sound and haptics and the run report listen; nothing in combat knows
// who does.
//
// Within one operation the order is the operation's own:
//   a pick-up:  ControlModeRequested(Lens), AmmunitionChanged, GunPickedUp
//   a shot:     ShotFired, then AmmunitionChanged (and, for the last bullet,
//               ControlModeRequested(Move))
//   a trample:  PlayerTrampled, then LevelEnded(failure) if it was fatal
//   a kill:     the coins, then GiantsChanged (the level drops the giant and
//               recounts: GiantsCounted, then LevelEnded(victory) at zero)

#include "platform/core/Ref.h"

namespace giants {

class GiiantsBase;
class GunItem;
class Player;

/// The player asks for a control mode (the HUD switches it and shows the
/// crosshair in Lens): Lens at a pick-up, Move once the gun is empty.
struct ControlModeRequested {
    bool isMove = true;
};

/// The carried gun fired a shot (the crosshair's firing animation).
struct ShotFired {};

/// The carried gun and its bullets as they now stand.
struct AmmunitionChanged {
    int gunId = 0;
    int bullets = 0;
};

/// The player took a gun from a stand.
struct GunPickedUp {
    int gunId = 0;
};

/// A giant's trample reached the player: the knock-back has begun; the damage follows.
struct PlayerTrampled {
    int harm = 0;
};

/// A giant strikes `victim` (the player it pursues) with a trample of `harm`.
struct PlayerStruck {
    platform::Ref<Player> victim;
    int harm = 0;
};

/// A giant entered play or died: the level recounts its giants, dropping
/// `removed` from its list first when it is set.
struct GiantsChanged {
    platform::Ref<GiiantsBase> removed;
};

/// The level's giants were counted: `alive` of `total` still stand.
struct GiantsCounted {
    int alive = 0;
    int total = 0;
};

/// The sum of the buildings' health changed (or was first counted), with
/// the sum of their maxima (the HUD bar's denominator).
struct BuildingsHealthChanged {
    float health = 0.0f;
    float maxHealth = 0.0f;
};

/// Why a level ended: every giant fell (the one way to win), the last
/// building fell, or a trample felled the player.
enum class LevelEndReason { GiantsDefeated, TownDestroyed, PlayerTrampled };

/// The level ended, once per level: won when no giant is left, lost when no
/// building stands or the player fell.
struct LevelEnded {
    bool isVictory = false;
    LevelEndReason reason = LevelEndReason::GiantsDefeated;
};

/// The level is being left for a reload of the game scene (next or again).
struct LevelLeaving {};

} // namespace giants
