#pragma once
// BoxCollider: a box of `size` around `center`, both in the object's local
// space; it turns and scales with the object. See Collider.h for the lifecycle.

#include "platform/physics/Collider.h"

namespace platform {

class BoxCollider : public Collider {
    GIANTS_COMPONENT(BoxCollider)
public:
    Vec3 center{0.0f}; ///< local centre
    Vec3 size{1.0f};   ///< local edge lengths

    ColliderShape WorldShape() const override;
};

} // namespace platform
