#pragma once
// AnimationSystem: the frame's animation phase. Every enabled Animator and
// ClipPlayer registers itself here when it is enabled and leaves when it is
// disabled; Animate updates them in the order they registered, with the
// frame's scaled delta, or the unscaled delta for those with useUnscaledTime
// (a pause menu's fade). At time scale 0 the scaled ones are not updated at
// all: no time passes, no transition is taken (not even one on a trigger
// alone), no state is entered and no event fires; set triggers wait for the
// game to go on. Install it when the world is made (AnimationSystem::Install)
// so it exists before any component needs it.

#include "platform/core/FrameSystem.h"
#include "platform/core/Ref.h"

#include <vector>

namespace platform {

class Animator;
class ClipPlayer;

class AnimationSystem : public FrameSystem {
public:
    /// The world's animation system, added if missing.
    static AnimationSystem& Install(World& world);

    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Add(ClipPlayer& player);
    void Remove(ClipPlayer& player);

    void Animate(World& world, float delta) override;

    /// Number of registered animators and clip players (tests).
    size_t AnimatorCount() const { return animators_.size(); }
    size_t ClipPlayerCount() const { return players_.size(); }

private:
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<ClipPlayer>> players_;
};

} // namespace platform
