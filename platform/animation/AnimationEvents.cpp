/*
 * Works out which clip events a step of time has passed, and calls a named operation on an
 * object's components; hits go to a callback that can end the whole scan.
 */
#include "platform/animation/AnimationEvents.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace platform {

void ForEachEventCrossed(const std::vector<ClipEvent>& events, float length, bool loop, float from, float to,
                         bool fromStart, const std::function<bool(const ClipEvent&)>& fire) {
    // Open at `from`, so two windows sharing an end point do not fire an event there twice.
    const auto inWindow = [&](float t) { return (t > from || (fromStart && t >= from)) && t <= to; };
    for (const ClipEvent& e : events) {
        if (!loop || length <= 0.0f) {
            if (inWindow(e.time) && !fire(e)) return;
            continue;
        }
        // Every pass of the loop that crossed the event's time (bounded for absurd deltas).
        double k = std::max(0.0, std::floor((static_cast<double>(from) - e.time) / length));
        // With length 1, an event at 0.25 and the window (0.9, 2.3], k starts at 0: 0.25 is
        // skipped, 1.25 and 2.25 fire, and 3.25 ends the search.
        for (int guard = 0; guard < 1000; ++guard, ++k) {
            const float t = static_cast<float>(e.time + k * length);
            if (t > to) break;
            if (inWindow(t) && !fire(e)) return;
        }
    }
}

bool CallAnimationEvent(SceneObject& object, std::string_view operation, const std::string& what) {
    bool handled = false;
    for (Component* c : object.GetComponents<Component>())
        if (c->CallOperation(operation)) handled = true;
    if (!handled)
        Log::Error(what + " on \"" + object.Name() + "\": no component has the operation \"" +
                   std::string(operation) + "\"");
    return handled;
}

} // namespace platform
