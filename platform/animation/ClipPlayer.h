#pragma once
// ClipPlayer: plays named clips on one object (the fade's "BlackOnEnable",
// the crosshair's "CollimatorAttack").
//
// Clips are shared data (shared_ptr); what is playing and where is this
// player's own. With playAutomatically set, every activation plays the
// default clip from its start. Play() restarts a clip from time 0 even if it
// is already playing. The clip's time advances in the animation phase of the
// frame by the frame's scaled delta (at time scale 0 it stands still and no
// event fires), or by the unscaled delta with useUnscaledTime, so a pause
// panel's fade plays while the game is paused; a clip without loop stops at its length
// and its curves hold their last values. Events fire once each time the
// clip's time passes them (an event at 0 fires at the first update after
// Play), calling CallOperation on every component of this object; an
// operation that no component knows logs one error line.

#include "platform/animation/AnimationClip.h"
#include "platform/core/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ClipPlayer : public Component {
    GIANTS_COMPONENT(ClipPlayer)
public:
    /// Adds a clip (a later clip of the same name replaces the earlier one). The first becomes the default.
    void AddClip(std::shared_ptr<const AnimationClip> clip);
    /// The clip Play() without a name and playAutomatically use.
    void SetDefaultClip(std::string name) { defaultClip_ = std::move(name); }
    const std::string& DefaultClip() const { return defaultClip_; }
    const AnimationClip* FindClip(std::string_view name) const;
    /// Length of a clip in seconds, or 0 when this player has no such clip.
    float ClipLength(std::string_view name) const;

    /// Plays a clip from its start. False (and an error line) for an unknown name.
    bool Play(std::string_view name);
    /// Plays the default clip.
    bool Play();
    void Stop();
    /// True while some clip plays.
    bool IsPlaying() const { return playing_; }
    /// True while the clip of that name plays.
    bool IsPlaying(std::string_view name) const;
    /// The clip playing or last played, empty if none.
    std::string CurrentClip() const;
    /// Seconds into the current clip (looping clips keep counting).
    float Time() const { return time_; }
    /// Time / length of the current clip.
    float NormalizedTime() const;
    /// The current clip's value for a property, or `fallback` when no clip has a curve for it.
    float Value(std::string_view property, float fallback = 0.0f) const;

    /// The animation update (called by AnimationSystem).
    void Update(float delta);

    bool playAutomatically = false;
    /// Plays on unscaled time: the clip advances and fires its events while the
    /// game is paused (time scale 0), as a pause menu's clips must.
    bool useUnscaledTime = false;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void FireEvents(float from, float to);

    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::string defaultClip_;
    std::shared_ptr<const AnimationClip> current_;
    float time_ = 0.0f;
    bool playing_ = false;
    bool freshStart_ = false;
    int plays_ = 0; // counts Play calls, so an event that plays a clip is noticed
};

} // namespace platform
