#pragma once
// Physics: queries on the physics world of the current World.
//
// Ray casts return the nearest hit within the length among colliders whose
// object's layer is in the mask, trigger colliders included. The layer is
// read when the ray is cast, so a layer change is seen by the very next cast.
// A ray starting inside a collider does not hit that collider. Every collider
// is where its object is when the ray is cast, also right after code moved it
// in the same frame. Disabled colliders, and those of inactive objects, are
// never hit. Destruction is deferred: a collider destroyed earlier in the
// frame (World::Destroy of it or its object) is still hit until the frame
// ends, like every destroyed object keeps working until then; code that must
// skip it tests hit.object->IsDestroyed(). Main thread only.

#include "platform/core/Math.h"
#include "platform/physics/RaycastHit.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace platform {

/// Every layer but layer 2, which default-mask ray casts skip.
inline constexpr int kDefaultRaycastLayers = ~(1 << 2);
inline constexpr int kAllLayers = ~0;
/// Longest ray cast; longer lengths (and infinity) are cut to it.
inline constexpr float kMaxRayLength = 1.0e6f;

/// The mask of one layer (0-31).
constexpr int LayerBit(int layer) {
    return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
}

class Physics {
public:
    /// Nearest hit of `ray` within `maxDistance` among colliders on layers of
    /// `layerMask`; fills `hit` when it is given. False when nothing is hit or
    /// there is no current world.
    static bool Raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers, RaycastHit* hit = nullptr);
    static bool Raycast(const Ray& ray, RaycastHit* hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers);
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers);
    /// Every hit of the ray, nearest first (one per collider).
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = kDefaultRaycastLayers);
};

} // namespace platform
