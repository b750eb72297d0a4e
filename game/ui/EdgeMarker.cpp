/*
 * Turns a world position into a marker position and an arrow on the HUD. PointAt measures the
 * parent rectangle, has Place do the geometry, keeps the result in placement_ and applies it to
 * the rectangle and the arrow image. Place and ArrowPicture depend on their arguments alone.
 */
#include "game/ui/EdgeMarker.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace giants {

using platform::Vec2;
using platform::Vec3;
using platform::Vec4;

EdgeMarker::Placement EdgeMarker::Place(Vec3 viewport, Vec2 size, Vec4 insets, float arrowOffset) {
    Placement out;
    const Vec2 lo(insets.x, insets.y);
    // The max keeps the upper corner from crossing the lower one: insets larger than the parent
    // shrink the frame to nothing instead of inverting it.
    const Vec2 hi(std::max(lo.x, size.x - insets.z), std::max(lo.y, size.y - insets.w));
    const Vec2 centre = (lo + hi) * 0.5f;
    const Vec2 half = (hi - lo) * 0.5f;
    Vec2 p(viewport.x * size.x, viewport.y * size.y);
    const bool behind = viewport.z <= 0.0f;
    if (!behind && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) {
        // In view: just above the place, the arrow pointing down at it.
        out.position = Vec2(p.x, std::min(p.y + arrowOffset + 20.0f, hi.y));
        out.direction = Vec2(0.0f, -1.0f);
        out.onEdge = false;
        return out;
    }
    Vec2 d = p - centre;
    if (behind) {
        // The projection of a point behind the camera comes out mirrored.
        d = -d;
        // Behind is shown below: turning round brings it into view.
        d.y = -std::max(std::fabs(d.y), 0.35f * std::fabs(d.x));
    }
    // A place behind the camera can project onto the centre and leave no direction; down is used,
    // which also keeps the division by the length below from being by zero.
    if (glm::length(d) < 1e-3f) d = Vec2(0.0f, -1.0f);
    const float sx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
    const float sy = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
    // The smaller scale belongs to the side that the ray from the centre meets first. With half
    // (400, 300) and d (800, 300), sx is 0.5 and sy 1, giving centre + (400, 150).
    out.position = centre + d * std::min(sx, sy);
    out.direction = d / glm::length(d);
    out.onEdge = true;
    return out;
}

std::string EdgeMarker::ArrowPicture(Vec2 direction) {
    float degrees = std::atan2(direction.y, direction.x) * 180.0f / 3.14159265f;
    int step = static_cast<int>(std::lround(degrees / 45.0f));
    // The angle runs from -180 to 180, so the step can be negative; the double modulo brings it
    // into 0..7. Straight down is -90, step -2, which becomes 6 and "arrow_270".
    step = ((step % 8) + 8) % 8;
    return "arrow_" + std::to_string(step * 45);
}

void EdgeMarker::PointAt(const platform::Camera& camera, const Vec3& world) {
    platform::RectTransform* rect = GetComponent<platform::RectTransform>();
    if (!rect) return;
    const Vec2 size = rect->ParentRect().size;
    placement_ = Place(camera.WorldToViewportPoint(world), size, insets, arrowOffset);
    rect->anchorMin = rect->anchorMax = Vec2(0.0f);
    rect->anchoredPosition = placement_.position;
    if (platform::Image* arrow = Arrow.Get()) {
        arrow->sprite = ArrowPicture(placement_.direction);
        if (platform::RectTransform* at = arrow->GetComponent<platform::RectTransform>())
            at->anchoredPosition = placement_.direction * arrowOffset;
    }
    if (!Object().ActiveSelf()) Object().SetActive(true);
}

void EdgeMarker::Hide() {
    if (Object().ActiveSelf()) Object().SetActive(false);
}

bool EdgeMarker::Shown() const {
    return Object().ActiveInHierarchy();
}

} // namespace giants
