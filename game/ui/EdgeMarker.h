#pragma once
// EdgeMarker: a HUD marker that points at a place in the world. When the main
// camera sees the place inside the marker's frame (the HUD less its insets,
// clear of the bars at the top and the thumb controls at the bottom), the
// marker stands just above it with its arrow pointing down at it; otherwise
// it stands on the frame's edge in the place's direction, its arrow on the
// side towards it. A place behind the camera is shown on the lower edge, on
// its side: turning round brings it into view.
//
// The marker's object carries a RectTransform anchored at its parent's
// bottom-left corner; its parent stretches over the canvas (the HUD). The
// arrow is a child image whose picture is one of eight, "arrow_0" (right) to
// "arrow_315", counter-clockwise in 45-degree steps.
//
// Lifecycle: placed by whoever owns it (StandMarker, PursuitWarning), each
// frame, through PointAt or Hide. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

#include <string>

namespace platform {
class Camera;
class Image;
} // namespace platform

namespace giants {

class EdgeMarker : public platform::Component {
    GIANTS_COMPONENT(EdgeMarker)
public:
    /// The arrow picture (a child image).
    platform::Ref<platform::Image> Arrow;
    /// Canvas units from the marker's centre to the arrow's.
    float arrowOffset = 95.0f;
    /// The frame inside the parent, canvas units from its left, bottom, right and top.
    platform::Vec4 insets{90.0f, 600.0f, 90.0f, 330.0f};

    /// Where a marker stands for a place seen at `viewport` (x, y in 0..1 of
    /// the screen, z its depth in front of the camera, negative behind) in a
    /// parent of `size` canvas units: its centre, the unit direction of its
    /// arrow (canvas axes, y up) and whether it stands on the frame's edge.
    struct Placement {
        platform::Vec2 position{0.0f};
        platform::Vec2 direction{0.0f, -1.0f};
        bool onEdge = false;
    };
    static Placement Place(platform::Vec3 viewport, platform::Vec2 size, platform::Vec4 insets,
                           float arrowOffset);
    /// The arrow picture for a direction (canvas axes): the nearest of the eight.
    static std::string ArrowPicture(platform::Vec2 direction);

    /// Shows the marker pointing at `world` as `camera` sees it.
    void PointAt(const platform::Camera& camera, const platform::Vec3& world);
    /// Hides the marker.
    void Hide();
    /// True while the marker is shown.
    bool Shown() const;
    /// The last placement given (meaningful while shown).
    const Placement& Current() const { return placement_; }

private:
    Placement placement_;
};

} // namespace giants
