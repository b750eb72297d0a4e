/*
 * Evaluates a clip's curves at a given time and builds clips by chained calls, as Curve and Event
 * return the clip itself.
 */
#include "platform/animation/AnimationClip.h"

namespace platform {

float ClipCurve::Sample(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const ClipKey& a = keys[i - 1];
        const ClipKey& b = keys[i];
        // Two keys at time 1 make a step: time 1 gives the first one's value, and anything later
        // starts from the second.
        if (time <= b.time) {
            const float span = b.time - a.time;
            // Keys (0, 0) and (2, 10) give 2.5 at time 0.5.
            return span > 0.0f ? a.value + (b.value - a.value) * (time - a.time) / span : b.value;
        }
    }
    return keys.back().value;
}

AnimationClip& AnimationClip::Curve(std::string property, std::vector<ClipKey> keys) {
    curves.push_back({std::move(property), std::move(keys)});
    return *this;
}

AnimationClip& AnimationClip::Event(float time, std::string operation) {
    events.push_back({time, std::move(operation)});
    return *this;
}

const ClipCurve* AnimationClip::FindCurve(std::string_view property) const {
    for (const ClipCurve& c : curves)
        if (c.property == property) return &c;
    return nullptr;
}

} // namespace platform
