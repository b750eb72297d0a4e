#pragma once
// RaycastHit: what a ray cast met.

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace platform {

struct RaycastHit {
    Vec3 point{0.0f};              ///< where the ray met the collider (world)
    Vec3 normal{0.0f, 1.0f, 0.0f}; ///< surface normal there, facing the ray
    float distance = 0.0f;         ///< from the ray's origin along its direction
    Ref<Collider> collider;
    ObjectRef object; ///< the collider's object
};

} // namespace platform
