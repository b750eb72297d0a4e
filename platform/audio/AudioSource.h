#pragma once
// AudioSource: plays clips from a scene object.
//
// The source's own clip plays with Play (from the start, replacing whatever
// own clip was sounding) and stops with Stop, or when it ends unless it loops.
// PlayOneShot plays any clip on top, as many as asked for at once, leaving the
// own clip untouched; one-shots never loop. Volume (0..1) and mute apply to
// everything the source plays, at once, including what is already sounding.
// IsPlaying is true while the own clip or any one-shot sounds. Stop stops
// both.
//
// Lifecycle: enabled with playOnAwake and a clip, it plays; disabled
// (component or object) or destroyed, everything it plays stops. A copy
// copies the settings, not what is sounding. Play on a source that is not
// active and enabled logs an error and plays nothing.
//
// The state lives in the world's AudioSystem (see there for time keeping and
// backends). Main thread only.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Component.h"

namespace platform {

class SceneObject;

class AudioSource : public Component {
    GIANTS_COMPONENT(AudioSource)
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other) = default;

    const AudioClipPtr& Clip() const { return clip_; }
    /// A different clip stops the own clip if it was sounding.
    void SetClip(AudioClipPtr clip);
    float Volume() const { return volume_; }
    /// Clamped to 0..1.
    void SetVolume(float volume);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop);
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    /// Plays the own clip from the start (nothing without a clip).
    void Play();
    /// Stops the own clip and every one-shot.
    void Stop();
    /// Plays `clip` once on top of whatever sounds, at volume x `volumeScale`.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    /// True while the own clip or a one-shot sounds.
    bool IsPlaying() const;
    /// Seconds into the own clip (0 when it is not sounding).
    double Time() const;
    /// What this source is sounding now, in the order started.
    std::vector<VoiceInfo> Voices() const;

    /// Plays `clip` once at `position` on a new object "One shot audio" with a
    /// full-volume source (`volume`), which destroys itself after the clip's
    /// length (game time at the current time scale). Uses the current world;
    /// returns the object, or null without a clip or a world.
    static SceneObject* PlayClipAtPoint(const AudioClipPtr& clip, const Vec3& position, float volume = 1.0f);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    AudioSystem& System() const;
    void StopEverything();

    AudioClipPtr clip_;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool loop_ = false;
    bool playOnAwake_ = false;
};

} // namespace platform
