#pragma once
// BuildStage: one collapse stage of a building (template data).

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace giants {

struct BuildStage {
    /// Threshold: when the building's health falls to this value or below, this stage collapses.
    float Health = 0.0f;
    /// The piece that vanishes when this stage collapses; the explosion spawns at its position.
    platform::ObjectRef Obj;
};

} // namespace giants
