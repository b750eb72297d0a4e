#pragma once
// SDKDemo: an empty marker component of the service layer's demo scene.

#include "platform/core/Component.h"

class SDKDemo : public platform::Component {
    GIANTS_COMPONENT(SDKDemo)
};
