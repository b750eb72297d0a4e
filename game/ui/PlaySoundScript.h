#pragma once
// PlaySoundScript: a behaviour on an animator state that plays its clip once
// when the state is entered, at the main camera's position, on a temporary
// full-volume source (so the stored sound volume and mute do not apply).

#include "platform/animation/StateMachineBehaviour.h"
#include "platform/audio/AudioClip.h"

namespace giants {

class PlaySoundScript : public platform::StateMachineBehaviourOf<PlaySoundScript> {
public:
    platform::AudioClipPtr soundClip; ///< the clip played on entering the state

    /// Plays soundClip at the main camera (at the animator's own object when there is no camera).
    void OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo& state) override;
};

} // namespace giants
