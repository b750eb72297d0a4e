#pragma once
// Animation events: operation names called at times of a clip, shared by the
// ClipPlayer and the Animator's states.
//
// An event fires when the clip's time passes it: inside the window (from, to]
// of clip time, or [from, to] for the first window after the clip started (so
// an event at 0 fires). A looping clip repeats each event once per pass. The
// operation is called on every component of the playing object
// (Component::CallOperation); one that no component knows logs an error line.

#include "platform/animation/AnimationClip.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SceneObject;

/// Calls `fire` for every event time inside the window, in event order (per
/// event, pass by pass); stops when `fire` returns false.
void ForEachEventCrossed(const std::vector<ClipEvent>& events, float length, bool loop, float from, float to,
                         bool fromStart, const std::function<bool(const ClipEvent&)>& fire);

/// Calls `operation` on every component of `object`; logs "`what` on "NAME":
/// no component has the operation ..." when none knows it. True when one did.
bool CallAnimationEvent(SceneObject& object, std::string_view operation, const std::string& what);

} // namespace platform
