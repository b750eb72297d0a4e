#pragma once
// PressFeedback: the feedback of a control: its image darkens while the
// pointer holds it, and a click plays the "click" sound.
//
// Lifecycle:
//   each frame  tints the image on this object while the primary pointer is
//               held over this object's Button (the UI hit test), restores
//               the colour otherwise.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {
class Image;
}

namespace giants {

class PressFeedback : public platform::Component {
    GIANTS_COMPONENT(PressFeedback)
public:
    /// The factor the image's colour takes while pressed.
    float pressedTint = 0.7f;
    /// The image tinted; empty: the Image on this object.
    platform::Ref<platform::Image> tintTarget;
    /// True while the control is held down.
    bool IsHeld() const { return held_; }

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    platform::Image* TintedImage() const;
    bool held_ = false;
    platform::Vec4 restColor_{1.0f};
};

} // namespace giants
