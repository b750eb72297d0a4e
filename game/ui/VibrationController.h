#pragma once
// VibrationController: a light haptic pulse when vibration is on.
//
// Lifecycle: OnCreated sets instance, reads "vibrate" (vibration is on when
// it is 0 or absent; nothing writes it), initialises the haptics package and
// moves the object to the persistent scene. OnDestroyed releases the
// haptics. Main thread only.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string_view>

namespace giants {

class VibrationController : public platform::Component {
    GIANTS_COMPONENT(VibrationController)
public:
    static platform::Ref<VibrationController> instance; ///< the current controller

    bool vibrate = true; ///< vibration enabled

    /// One light-impact pulse when vibrate is true; otherwise nothing.
    void Impact();

    /// "Impact".
    bool CallOperation(std::string_view name) override;

protected:
    void OnCreated() override;
    void OnDestroyed() override;
};

} // namespace giants
