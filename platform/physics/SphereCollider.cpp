/*
 * Computes the collider's world-space sphere afresh from its object's current transform on each
 * call.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace platform {

ColliderShape SphereCollider::WorldShape() const {
    const SceneObject& o = Object();
    const Vec3 sc = glm::abs(o.LossyScale());
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = o.TransformPoint(center);
    s.rotation = o.Rotation();
    s.radius = std::abs(radius) * std::max({sc.x, sc.y, sc.z});
    // Tests the signed radius because abs hides the sign above: -0.5 at scale (1, -3, 2) still
    // gives 1.5, yet is not positive.
    s.positive = radius > 0.0f && PositiveScale(o);
    return s;
}

} // namespace platform
