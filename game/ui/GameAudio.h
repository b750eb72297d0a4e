#pragma once
// The scene wiring of music, sound effects and haptics: which clip plays when.
//
//   play begins        -> MusicBase plays GameBgm
//   victory            -> MusicBase plays HappyBgm; SourceBase plays Winner
//   failure            -> the music goes on
//   a trample lands    -> SourceBase plays Shock; VibrationController::Impact
//   a gun is picked up -> VibrationController::Impact
//   a shot is fired    -> SourceBase plays "shot"
// The giants' blow and trample states carry PlaySoundScript in their animator
// files. Each hook does nothing when its player is missing. The level's
// trample, pick-up and shots reach the hooks as events, through GameAudioCues.

#include "platform/core/Component.h"

namespace platform {
class World;
}

namespace giants {

struct GunPickedUp;
struct PlayerTrampled;
struct ShotFired;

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
    /// A giant's trample hit the player.
    static void OnTrample();
    /// The player took a gun from a stand.
    static void OnGunPickedUp();
    /// The carried gun fired.
    static void OnShotFired();
};

/// Hears the level's events that make a sound or a buzz and plays the hook;
/// it sits on the haptics controller's object, so it lives as long as the players.
class GameAudioCues : public platform::Component {
    GIANTS_COMPONENT(GameAudioCues)
protected:
    void OnCreated() override;

private:
    void OnTrampled(const PlayerTrampled& e);
    void OnGunPickedUp(const GunPickedUp& e);
    void OnShot(const ShotFired& e);
};

} // namespace giants
