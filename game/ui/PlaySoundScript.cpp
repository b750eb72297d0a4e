/*
 * Starts a one-off sound when an animator enters a state; without a clip it does nothing.
 */
#include "game/ui/PlaySoundScript.h"

#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"

namespace giants {

void PlaySoundScript::OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo& state) {
    (void)state;
    if (!soundClip) return;
    const platform::Camera* camera = platform::Camera::Main(animator.GetWorld());
    // Read once at entry, so the sound does not follow a camera that moves on.
    const platform::Vec3 at = camera ? camera->Object().Position() : animator.Object().Position();
    platform::AudioSource::PlayClipAtPoint(soundClip, at, 1.0f);
}

} // namespace giants
