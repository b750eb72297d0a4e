#pragma once
// PrimitiveMesh: the CPU geometry of the built-in shapes, flat-shaded (each
// face has its own vertices, so a normal belongs to one face). Sizes follow
// MeshRef.h: Box 1 x 1 x 1; Sphere diameter 1; Capsule 1 wide and 2 tall
// along Y; Plane 10 x 10 in XZ facing up. Two more for the renderer's own
// use: Blob, a 1 x 1 square in XZ facing up whose uv runs 0..1 (the blob
// shadow's disc is cut from it by the shader), and Quad, a 1 x 1 square in
// XY facing -Z (world-space images), uv 0..1 from its bottom-left.
//
// Large flat faces (the box's sides, the plane) are split into a few cells,
// because the renderer works its fog out per vertex.
//
// Winding: every triangle (a, b, c) has (b - a) x (c - a) along its outward
// normal, in the world's left-handed axes read as plain numbers.

#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

namespace platform {

/// One vertex of a primitive: position, normal, texture coordinate.
struct MeshVertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec2 uv{0.0f};
};

class PrimitiveMesh {
public:
    std::vector<MeshVertex> vertices;   ///< each face's own vertices
    std::vector<std::uint32_t> indices; ///< triangles, three indices each

    /// A unit cube centred on the origin.
    static PrimitiveMesh Box();
    /// A sphere of diameter 1 (low-poly: `segments` around, `rings` from pole to pole).
    static PrimitiveMesh Sphere(int segments = 12, int rings = 6);
    /// A capsule 1 wide and 2 tall along Y: a cylinder of height 1 with two half spheres.
    static PrimitiveMesh Capsule(int segments = 12, int rings = 3);
    /// A 10 x 10 square in XZ facing up.
    static PrimitiveMesh Plane();
    /// A 1 x 1 square in XZ facing up, uv 0..1 (the blob shadow).
    static PrimitiveMesh Blob();
    /// A 1 x 1 square in XY facing -Z, uv 0..1 from its bottom-left corner (world-space images).
    static PrimitiveMesh Quad();

    /// The smallest box around every vertex: min in [0], max in [1].
    std::vector<Vec3> Bounds() const;

private:
    /// Adds triangle (a, b, c) with its face normal, flipping it to face away from `inside`.
    void AddFace(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside);
    /// Adds a quad (a, b, c, d in order around it) with uv per corner, facing `normal`,
    /// split into cells x cells smaller quads.
    void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal,
                 int cells = 1);
};

} // namespace platform
