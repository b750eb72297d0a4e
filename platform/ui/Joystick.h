#pragma once
// Joystick: the floating on-screen stick.
//
// The component sits on the zone: an element whose rectangle takes presses.
// `background` (a child of the zone) is the visible base and `handle` (a
// child of the background, anchored at its centre) the knob. At rest the
// background is hidden and the handle's anchoredPosition is (0,0). A press
// inside the zone shows the background centred under the pointer; dragging
// moves the handle by the pointer's offset from that centre, limited to
// `radius` canvas units. The handle's anchoredPosition is the deflection
// (canvas units); Direction() is it divided by the radius (each component in
// -1..1). Releasing the pointer puts the handle back to (0,0) and hides the
// background. Deactivating the joystick releases it too. Every activation and
// the joystick's first frame put it at rest (unless a press already holds
// it), so parts assigned after the component was enabled (code that builds a
// joystick outside a scene load) start hidden too.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {

class RectTransform;

class Joystick : public Component {
    GIANTS_COMPONENT(Joystick)
public:
    Ref<RectTransform> background;
    Ref<RectTransform> handle;
    float radius = 100.0f; ///< the handle's range in canvas units

    /// The handle's anchored position: the deflection in canvas units ((0,0) at rest).
    Vec2 Deflection() const;
    /// Deflection / radius: each component in -1..1.
    Vec2 Direction() const;
    float Horizontal() const { return Direction().x; }
    float Vertical() const { return Direction().y; }
    bool IsPressed() const { return pressed_; }

    // Pointer handling, in canvas units (called by UISystem).
    void PointerDown(Vec2 canvasPoint);
    void Drag(Vec2 canvasPoint);
    void PointerUp();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFirstFrame() override;

private:
    Vec2 centre_{0.0f}; // the background's centre in canvas units while pressed
    bool pressed_ = false;
};

} // namespace platform
