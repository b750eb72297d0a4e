#pragma once
// MeshRenderer: a Renderer of a static mesh (see Renderer.h).

#include "platform/render/Renderer.h"

namespace platform {

/// A renderer of a static mesh.
class MeshRenderer final : public Renderer {
    GIANTS_COMPONENT(MeshRenderer)
};

} // namespace platform
