#pragma once
// The autoplay: a driver above the game that plays through what a person has
// (the joystick, the pointer, the named controls), reading the scene to
// decide. It is an input source: at each frame's input sample it reads the
// level and emits pointer events, so the game sees exactly what a finger
// would do.
//
// What it does, each frame while the level is in play:
//   - unarmed (Move): holds the joystick towards the nearest gun stand left;
//   - armed (Lens): keeps the pointer held on the joystick, so the gun fires
//     at its cadence at the target the player locks on to;
//   - always: steers away from a giant that pursues the player once it comes
//     closer than a safe distance (a giant tramples from within 10 units),
//     and turns aside when its way is blocked.
// With `pressesControls` it also presses "start" on the start screen and
// "next" or "restart" on the finish screen, and then any key or press that
// reaches the input from elsewhere (a person at the window) hands control
// back for the rest of the run.
// Main thread only.

namespace platform {
class World;
}

/// Adds the autoplay to the world's input (see above).
void InstallAutoplay(platform::World& world, bool pressesControls = true);
