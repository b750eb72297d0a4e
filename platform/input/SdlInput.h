#pragma once
// SdlInput: turns SDL events into InputEvents (the desktop backend).
//
// Checklist of what it handles:
//   - left mouse button down/up and mouse motion -> the primary pointer;
//   - the first finger of a touch screen -> the primary pointer (SDL's
//     synthetic mouse events from touches are ignored, so a touch counts once);
//   - key down (not auto-repeat) and key up for the keys of Key.h.
// Window coordinates (top-left origin, y down, in window points) become
// pixels with the origin at the bottom-left, scaled to the drawable size.

#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"

#include <optional>

union SDL_Event;

namespace platform {

class SdlInput {
public:
    /// The window's size in points and its drawable size in pixels.
    void SetWindowSize(Vec2 points, Vec2 pixels) {
        windowPoints_ = points;
        drawablePixels_ = pixels;
    }
    /// The input event of an SDL event, if it is one this backend handles.
    std::optional<InputEvent> Translate(const SDL_Event& event);

private:
    Vec2 ToPixels(float x, float y) const;

    Vec2 windowPoints_{1.0f};
    Vec2 drawablePixels_{1.0f};
    long long finger_ = -1; // the finger that acts as the pointer, -1 when none
};

} // namespace platform
