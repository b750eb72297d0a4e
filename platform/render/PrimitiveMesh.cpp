/*
 * Builds the shapes from two helpers: AddQuad lays a grid over a flat face whose normal is given,
 * and AddFace adds one triangle of a curved surface and derives its normal from the corners. Both
 * append to the same two arrays and number their indices from the vertex count before the append,
 * so faces can be added in any order. Bounds reads the finished vertices.
 */
#include "platform/render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

void PrimitiveMesh::AddFace(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside) {
    Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // At the top pole sin(0) is 0, so a and b are the same point and the normal would be a
    // division by zero.
    if (len < 1e-9f) return; // a degenerate sliver at a pole
    n /= len;
    const Vec3 centre = (a + b + c) / 3.0f;
    // A normal that points back towards `inside` is negated, and b and c are swapped with it so
    // that winding and normal still agree.
    const bool flip = glm::dot(n, centre - inside) < 0.0f;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const Vec3 normal = flip ? -n : n;
    vertices.push_back({a, normal, {}});
    vertices.push_back({flip ? c : b, normal, {}});
    vertices.push_back({flip ? b : c, normal, {}});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void PrimitiveMesh::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal,
                            int cells) {
    cells = std::max(cells, 1);
    // Order the triangles so their cross product runs along the normal.
    const bool along = glm::dot(glm::cross(b - a, c - a), normal) >= 0.0f;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // Vertices per side, one more than the cells: 2 cells give 3 x 3 = 9 vertices and 8 triangles.
    // Neighbouring cells share vertices, which is fine because the whole quad has one normal.
    const auto n = static_cast<std::uint32_t>(cells + 1);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(cells);
            const float v = static_cast<float>(j) / static_cast<float>(cells);
            // Bilinear over the corners: a (0,0), b (1,0), c (1,1), d (0,1).
            const Vec3 p = (a * (1.0f - u) + b * u) * (1.0f - v) + (d * (1.0f - u) + c * u) * v;
            vertices.push_back({p, normal, {u, v}});
        }
    for (std::uint32_t j = 0; j < n - 1; ++j)
        for (std::uint32_t i = 0; i < n - 1; ++i) {
            // Corners of one cell, in order around it. With base 0, n = 3, j = 1 and i = 0 they
            // are 3, 4, 7 and 6.
            const std::uint32_t q0 = base + j * n + i, q1 = q0 + 1, q2 = q0 + n + 1, q3 = q0 + n;
            if (along)
                indices.insert(indices.end(), {q0, q1, q2, q0, q2, q3});
            else
                indices.insert(indices.end(), {q0, q2, q1, q0, q3, q2});
        }
}

PrimitiveMesh PrimitiveMesh::Box() {
    PrimitiveMesh m;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            Vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            // The next two axes in cyclic order, so u x v points along +axis: for axis 1 (Y), u is
            // Z and v is X. The corners therefore wind correctly for sign +1, and AddQuad reverses
            // the triangles for sign -1.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vec3 corner[4];
            const float us[4] = {-h, h, h, -h}, vs[4] = {-h, -h, h, h};
            for (int i = 0; i < 4; ++i) {
                corner[i][axis] = h * static_cast<float>(sign);
                corner[i][u] = us[i];
                corner[i][v] = vs[i];
            }
            m.AddQuad(corner[0], corner[1], corner[2], corner[3], n, 2);
        }
    }
    return m;
}

namespace {

/// A point of a sphere-like surface: ring angle `phi` from the top (0..pi), `theta` around.
Vec3 OnSphere(float radius, float phi, float theta) {
    return {radius * std::sin(phi) * std::cos(theta), radius * std::cos(phi),
            radius * std::sin(phi) * std::sin(theta)};
}

} // namespace

PrimitiveMesh PrimitiveMesh::Sphere(int segments, int rings) {
    segments = std::max(segments, 3);
    // A single ring would run from pole to pole with all its points on the axis, leaving no
    // surface.
    rings = std::max(rings, 2);
    PrimitiveMesh m;
    const float pi = std::numbers::pi_v<float>;
    for (int r = 0; r < rings; ++r) {
        // Ring edges as angles from the top: with 6 rings each band spans 30 degrees.
        const float p0 = pi * static_cast<float>(r) / static_cast<float>(rings);
        const float p1 = pi * static_cast<float>(r + 1) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            const float t0 = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float t1 = 2.0f * pi * static_cast<float>(s + 1) / static_cast<float>(segments);
            const Vec3 a = OnSphere(0.5f, p0, t0), b = OnSphere(0.5f, p0, t1);
            const Vec3 c = OnSphere(0.5f, p1, t1), d = OnSphere(0.5f, p1, t0);
            m.AddFace(a, b, c, Vec3(0.0f));
            m.AddFace(a, c, d, Vec3(0.0f));
        }
    }
    return m;
}

PrimitiveMesh PrimitiveMesh::Capsule(int segments, int rings) {
    segments = std::max(segments, 3);
    // One ring per half is enough here, because each half already ends at the equator.
    rings = std::max(rings, 1);
    PrimitiveMesh m;
    const float pi = std::numbers::pi_v<float>;
    // Rings of the top half sphere (centre y = +0.5), then the bottom one (y = -0.5);
    // the band between them is the cylinder.
    std::vector<std::pair<float, float>> bands; // (phi, centre y) per ring edge, top to bottom
    for (int r = 0; r <= rings; ++r)
        bands.push_back({0.5f * pi * static_cast<float>(r) / static_cast<float>(rings), 0.5f});
    for (int r = 0; r <= rings; ++r)
        bands.push_back({0.5f * pi + 0.5f * pi * static_cast<float>(r) / static_cast<float>(rings), -0.5f});
    // With 3 rings there are 8 edges: 0, 30, 60 and 90 degrees at y = 0.5, then 90, 120, 150 and
    // 180 at y = -0.5. The fourth of the 7 bands joins the two 90-degree edges, so its radius is
    // constant and it forms the cylinder.
    for (size_t i = 0; i + 1 < bands.size(); ++i) {
        const auto [p0, y0] = bands[i];
        const auto [p1, y1] = bands[i + 1];
        for (int s = 0; s < segments; ++s) {
            const float t0 = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float t1 = 2.0f * pi * static_cast<float>(s + 1) / static_cast<float>(segments);
            const Vec3 a = OnSphere(0.5f, p0, t0) + Vec3(0, y0, 0),
                       b = OnSphere(0.5f, p0, t1) + Vec3(0, y0, 0);
            const Vec3 c = OnSphere(0.5f, p1, t1) + Vec3(0, y1, 0),
                       d = OnSphere(0.5f, p1, t0) + Vec3(0, y1, 0);
            // The inside point sits on the axis at the band's height, so each face points outwards.
            const Vec3 inside(0.0f, 0.5f * (y0 + y1), 0.0f);
            m.AddFace(a, b, c, inside);
            m.AddFace(a, c, d, inside);
        }
    }
    return m;
}

PrimitiveMesh PrimitiveMesh::Plane() {
    PrimitiveMesh m;
    // 12 cells over 10 units make each about 0.83 wide, 169 vertices in all. The corners run
    // against +Y, so AddQuad reverses the triangles.
    m.AddQuad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0}, 12);
    return m;
}

PrimitiveMesh PrimitiveMesh::Blob() {
    PrimitiveMesh m;
    m.AddQuad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return m;
}

PrimitiveMesh PrimitiveMesh::Quad() {
    PrimitiveMesh m;
    // This corner order winds towards +Z, so the given normal makes AddQuad reverse the triangles
    // while the uv stays with the corners.
    m.AddQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

std::vector<Vec3> PrimitiveMesh::Bounds() const {
    // Starts inside out, so the first vertex replaces both ends.
    Vec3 lo(1e30f), hi(-1e30f);
    for (const MeshVertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // Without vertices the inverted start values would remain; an empty mesh gives a zero-size box
    // at the origin instead.
    if (vertices.empty()) lo = hi = Vec3(0.0f);
    return {lo, hi};
}

} // namespace platform
