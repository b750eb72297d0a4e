#pragma once
// The scene wiring of music, sound effects and haptics: which clip plays when.

namespace platform {
class World;
}

struct GameAudio {
    /// Creates the music player, the effects player and the haptics controller
    /// (they survive scene loads; a later scene's copies take over `instance`).
    static void BuildObjects(platform::World& world);
    /// Play has begun (the start control).
    static void OnPlayStarted();
    /// The level was won.
    static void OnVictory();
    /// The level was lost.
    static void OnFailure();
};
