#pragma once
// CrucialPoint: one weak point of a giant (template data).

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace giants {

struct CrucialPoint {
    int num = 0;               ///< weak-point number, matches Point::cPointNum
    platform::ObjectRef point; ///< the weak point's object on the body (carries a Point)
    float health = 0.0f;       ///< the weak point's health
    float Scale = 1.0f;        ///< factor applied to the point's local scale at set-up
};

} // namespace giants
