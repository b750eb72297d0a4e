#pragma once
// SphereCollider: a sphere of `radius` around `center` (local space). The
// radius scales with the largest axis of the object's scale. See Collider.h.

#include "platform/physics/Collider.h"

namespace platform {

class SphereCollider : public Collider {
    GIANTS_COMPONENT(SphereCollider)
public:
    Vec3 center{0.0f};
    float radius = 0.5f;

    ColliderShape WorldShape() const override;
};

} // namespace platform
