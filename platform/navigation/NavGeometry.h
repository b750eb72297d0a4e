#pragma once
// NavGeometry: marks a box of its object as input to the navigation mesh.
//
// A Walkable box contributes its top (and any other surface flat enough to
// walk on) as ground; an Obstacle box carves its footprint, grown by the
// agent radius, out of every floor it stands on (buildings, walls). The box
// is given in the object's local space (centre, size) and follows the
// object's world transform, scale and rotation included.
//
// Only boxes on active objects with the component enabled count, and only
// when the mesh is built (NavMeshSystem::Build, or at a scene load): moving
// or removing a box later changes nothing until the next build, unless the
// system's settings ask for rebuilds when geometry changes.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <array>

namespace platform {

/// What a NavGeometry box is to the navigation mesh.
enum class NavGeometryKind : std::uint8_t {
    Walkable, ///< ground agents walk on
    Obstacle, ///< carved out of the ground below it
};

class NavGeometry : public Component {
    GIANTS_COMPONENT(NavGeometry)
public:
    NavGeometry() = default;
    NavGeometry(NavGeometryKind kind, const Vec3& size, const Vec3& center = Vec3(0.0f))
        : kind(kind), size(size), center(center) {}
    NavGeometry(const NavGeometry&) = default;

    NavGeometryKind kind = NavGeometryKind::Walkable;
    Vec3 size{1.0f};   ///< edge lengths in local space
    Vec3 center{0.0f}; ///< box centre in local space

    /// The eight corners of the box in world space.
    std::array<Vec3, 8> WorldCorners() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace platform
