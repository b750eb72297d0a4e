#pragma once
// The autoplay: a driver above the game that plays through what a person has
// (the joystick, the pointer, the named controls), reading the scene to
// decide: what a person sees on the screen and remembers of the gun screen.
// It is an input source: at each frame's input sample it reads the level and
// emits pointer events, so the game sees exactly what a finger would do.
//
// A good player (the default), each frame while the level is in play:
//   - unarmed (Move): walks to the strongest gun stand in reach (the gun that
//     deals the most per shot, among the stands little farther than the
//     nearest and away from pursuing giants);
//   - armed (Lens): keeps the pointer held on the joystick, so the gun fires
//     at its cadence at the target the player locks on to, and side-steps
//     when a building or a wall stands in the shot's way;
//   - always: keeps out of a pursuing giant's way: runs (or strafes while
//     firing) from every pursuer nearer than a safe distance (a giant
//     tramples from within 10 units), towards the open middle of the level
//     rather than into its walls, and turns aside when its way is blocked;
//   - with no gun and no stand left it can do nothing more and stands still.
// Between levels, on the start screen, it opens the gun screen and buys the
// upgrades of the best unlocked gun (the highest in the catalogue that the
// screen lets it choose and that is not at its cap) as long as the balance
// covers the price, then closes the screen and starts.
//
// A novice (`novice`) walks to the nearest stand, holds fire without moving,
// never opens the gun screen and never dodges.
//
// With `pressesControls` it also presses the start screen's controls and
// "next" or "restart" on the finish screen; then any key or press that
// reaches the input from elsewhere (a person at the window) hands control
// back for the rest of the run. Main thread only.

#include <vector>

namespace platform {
class World;
}

/// How the autoplay plays.
struct AutoplayOptions {
    bool pressesControls = true; ///< start, shop, next and restart too (not only play)
    bool novice = false;         ///< the novice's way (see above)
};

/// Adds the autoplay to the world's input (see above).
void InstallAutoplay(platform::World& world, AutoplayOptions options = {});

/// One gun as the gun screen shows it.
struct AutoplayGunOffer {
    int gunId = 0;
    bool unlocked = false; ///< its entry can be chosen
    bool atCap = false;    ///< its level cannot go higher
    int price = 0;         ///< of its next upgrade
};

/// The gun whose next upgrade a good player buys now: the best unlocked gun
/// (the highest id: the catalogue lists its guns from the weakest up) that
/// is not at its cap, if `coins` cover its price; -1 when nothing is bought
/// (the coins are saved for it).
int AutoplayPurchase(int coins, const std::vector<AutoplayGunOffer>& offers);
