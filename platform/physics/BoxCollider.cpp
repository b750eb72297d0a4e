/*
 * Derives the box's world-space solid from the object's current transform on each call.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/SceneObject.h"

namespace platform {

ColliderShape BoxCollider::WorldShape() const {
    const SceneObject& o = Object();
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = o.TransformPoint(center);
    s.rotation = o.Rotation();
    const Vec3 scaled = size * o.LossyScale();
    // The sign is dropped here: size 2 at scale -3 gives 3, and `positive` records the mirroring.
    s.halfExtents = glm::abs(scaled) * 0.5f;
    s.positive = size.x > 0.0f && size.y > 0.0f && size.z > 0.0f && PositiveScale(o);
    return s;
}

} // namespace platform
