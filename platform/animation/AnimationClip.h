#pragma once
// AnimationClip: a named clip for the ClipPlayer, defined as data and shared
// by every player that holds it (UI fades, the crosshair's firing pulse).
//
// A clip has a length, a wrap mode, float curves over named properties
// ("alpha", "scale", ... whatever the renderer of its object reads) and
// events: at a time of the clip an operation name is called on the
// components of the playing object (Component::CallOperation).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// One key of a curve: the property's value at a time of the clip.
struct ClipKey {
    float time = 0.0f;
    float value = 0.0f;
};

/// A property animated by a clip, with keys in time order, sampled linearly.
struct ClipCurve {
    std::string property;
    std::vector<ClipKey> keys;
    /// The value at `time`: the first key's value before it, the last key's after it.
    float Sample(float time) const;
};

/// An operation called when the clip's time passes `time`.
struct ClipEvent {
    float time = 0.0f;
    std::string operation;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f; ///< seconds
    bool loop = false;   ///< a looping clip plays until stopped; else it ends at its length
    std::vector<ClipCurve> curves;
    std::vector<ClipEvent> events;

    /// Adds a curve; keys must be in time order.
    AnimationClip& Curve(std::string property, std::vector<ClipKey> keys);
    /// Adds an event at `time` seconds.
    AnimationClip& Event(float time, std::string operation);
    /// The curve for a property, or null.
    const ClipCurve* FindCurve(std::string_view property) const;
};

} // namespace platform
