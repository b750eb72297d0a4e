#pragma once
// Indicator: a marker component (the weak-point marker template) with no behaviour.

#include "platform/core/Component.h"

namespace giants {

class Indicator : public platform::Component {
    GIANTS_COMPONENT(Indicator)
};

} // namespace giants
