/*
 * Resolves a local box into a world-space solid.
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
    // The absolute value keeps mirrored scales positive: size 2 at scale -3 gives 3.
    s.halfExtents = glm::abs(size * o.LossyScale()) * 0.5f;
    return s;
}

} // namespace platform
