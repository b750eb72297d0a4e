#pragma once
// ColliderShape: a collider's solid in world units, as the physics world sees
// it after the object's transform and scale were applied. Colliders describe
// themselves this way; the physics system builds its shapes from it and the
// closest-point queries (explosion falloff) work on it directly.

#include "platform/core/Math.h"

namespace platform {

struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0.0f};         ///< world centre of the solid
    Quat rotation{1, 0, 0, 0}; ///< world orientation (a capsule's axis is its local Y)
    Vec3 halfExtents{0.5f};    ///< box only
    float radius = 0.5f;       ///< sphere and capsule
    float height = 2.0f;       ///< capsule: total height including both caps (at least 2 × radius)
    /// Every size and scale the solid is made of is above 0 (a capsule's height may be 0). The
    /// extents above are taken without sign, so a flat or mirrored solid is told by this alone.
    bool positive = true;

    /// The point of the solid nearest to `point` (the point itself when inside).
    Vec3 ClosestPoint(const Vec3& point) const;
};

} // namespace platform
