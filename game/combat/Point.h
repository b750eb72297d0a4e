#pragma once
// Point: marks a weak point's object on a giant's body. Giants::SetIndicator
// fills it in; GiiantsBase::CrucialInjury(int, float, Point*) turns it off.

#include "platform/core/Component.h"

namespace giants {

class Giants;

class Point : public platform::Component {
    GIANTS_COMPONENT(Point)
public:
    bool isChoose = false;            ///< the weak point is live and can be chosen
    int cPointNum = 0;                ///< its CrucialPoint::num
    platform::Ref<Giants> giants;     ///< the owning giant
    platform::ObjectRef IndicatorObj; ///< the marker instance created over it
};

} // namespace giants
