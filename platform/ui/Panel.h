#pragma once
// Panel: marks a screen or a panel of the UI, an object shown and hidden as a
// whole with its active flag (SetActive). Reports list every panel and canvas
// with its active flag; nothing else depends on it.

#include "platform/core/Component.h"

namespace platform {

class Panel : public Component {
    GIANTS_COMPONENT(Panel)
};

} // namespace platform
