#pragma once
// An axis-aligned rectangle of the UI: its bottom-left corner and its size
// (canvas units or screen pixels, y up).

#include "platform/core/Math.h"

namespace platform {

struct UIRect {
    Vec2 min{0.0f};
    Vec2 size{0.0f};

    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    /// True when `p` lies inside or on the border.
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    UIRect Scaled(float s) const { return {min * s, size * s}; }
};

} // namespace platform
