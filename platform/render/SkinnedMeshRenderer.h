#pragma once
// SkinnedMeshRenderer: a Renderer of a mesh deformed by a skeleton, with one
// material per sub-mesh (see Renderer.h for materials and visibility).

#include "platform/core/SceneObject.h"
#include "platform/render/Renderer.h"

namespace platform {

/// A renderer of a mesh deformed by a skeleton; the bones are the
/// descendants of `RootBone` (the object itself when none is set).
class SkinnedMeshRenderer final : public Renderer {
    GIANTS_COMPONENT(SkinnedMeshRenderer)
public:
    ObjectRef RootBone() const { return rootBone_; }
    void SetRootBone(ObjectRef bone) { rootBone_ = bone; }

private:
    ObjectRef rootBone_;
};

} // namespace platform
