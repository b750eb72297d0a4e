#pragma once
// CapsuleCollider: a capsule along the object's local Y axis, `height` tall in
// total (caps included) with caps of `radius`, around `center` (local space).
// The radius scales with the larger of the X and Z scale, the height with Y.
// See Collider.h.

#include "platform/physics/Collider.h"

namespace platform {

class CapsuleCollider : public Collider {
    GIANTS_COMPONENT(CapsuleCollider)
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f; ///< total height; below 2 × radius the capsule is a sphere

    ColliderShape WorldShape() const override;
};

} // namespace platform
