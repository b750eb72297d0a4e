/*
 * Derives the capsule's world-space solid from the object's current transform on each call.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace platform {

ColliderShape CapsuleCollider::WorldShape() const {
    const SceneObject& o = Object();
    const Vec3 sc = glm::abs(o.LossyScale());
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = o.TransformPoint(center);
    s.rotation = o.Rotation();
    s.radius = std::abs(radius) * std::max(sc.x, sc.z);
    // Never shorter than its two caps: radius 0.5, height 2 at scale (1, 1, 3) give radius 1.5,
    // height 3.
    s.height = std::max(std::abs(height) * sc.y, 2.0f * s.radius);
    s.positive = radius > 0.0f && height >= 0.0f && PositiveScale(o);
    return s;
}

} // namespace platform
