#pragma once
// DrawList: what one camera draws this frame, in drawing order. Built from
// the world's renderers that are visible, have a mesh and sit on a layer the
// camera sees. Opaque items come first, nearest first (fewer overdraws);
// blended items (Material::IsTransparent) follow, farthest first, so
// see-through meshes blend over what lies behind them. A renderer with
// several slots gives one item per slot. Pointers are valid for this frame only.

#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRef.h"

#include <vector>

namespace platform {

class Camera;
class Renderer;
class World;

struct DrawItem {
    const Renderer* renderer = nullptr;
    const MeshRef* mesh = nullptr;
    int slot = 0; ///< material slot (sub-mesh)
    const Material* material = nullptr;
    Mat4 model{1.0f};   ///< object to world
    float depth = 0.0f; ///< distance in front of the camera (object origin)
    bool transparent = false;
};

class DrawList {
public:
    /// The items `camera` draws in `world`.
    static std::vector<DrawItem> Collect(const World& world, const Camera& camera);
};

} // namespace platform
