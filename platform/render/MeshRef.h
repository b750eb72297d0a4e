#pragma once
// Which mesh a renderer draws: a built-in shape or a named mesh asset.
// Built-in shapes are centred on the object's origin and sized by its scale:
// Box 1 x 1 x 1; Sphere diameter 1; Capsule 1 wide and 2 tall along Y;
// Plane 10 x 10 in XZ facing up.

#include <string>

namespace platform {

struct MeshRef {
    enum class Kind { None, Box, Sphere, Capsule, Plane, Asset };
    Kind kind = Kind::None;
    std::string asset; ///< Asset only: the mesh asset's name

    static MeshRef Box() { return {Kind::Box, {}}; }
    static MeshRef Sphere() { return {Kind::Sphere, {}}; }
    static MeshRef Capsule() { return {Kind::Capsule, {}}; }
    static MeshRef Plane() { return {Kind::Plane, {}}; }
    static MeshRef Named(std::string name) { return {Kind::Asset, std::move(name)}; }
    bool IsNone() const { return kind == Kind::None; }
    friend bool operator==(const MeshRef&, const MeshRef&) = default;
};

} // namespace platform
