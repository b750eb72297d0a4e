#pragma once
// Canvas: the root of a UI, laid out in canvas units that scale with the window.
//
// The canvas is designed for a reference resolution (1080 x 1920, portrait,
// by default). Its scale factor is the largest that fits the whole reference
// area into the screen: min(screen width / reference width, screen height /
// reference height). One canvas unit is `ScaleFactor()` pixels; the canvas
// covers the screen, so it is screen / scale units large: at 1080 x 1920
// pixels a unit is a pixel; in a 540 x 960 window a unit is half a pixel; in
// a 1920 x 1080 window the canvas is 3413 x 1920 units. Canvas (0,0) is the
// screen's bottom-left corner.
//
// The screen size comes from the world's InputSystem (the app sets it from
// the window; headless runs keep 1080 x 1920). Canvases are drawn and hit in
// the order of sortingOrder, then creation; a later one lies on top.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UIRect.h"

namespace platform {

class Canvas : public Component {
    GIANTS_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    int sortingOrder = 0;

    /// Pixels per canvas unit for the current screen.
    float ScaleFactor() const;
    /// The screen size in pixels this canvas lays out for.
    Vec2 ScreenSize() const;
    /// The canvas's own rectangle in canvas units: (0,0) to screen / scale.
    UIRect Rect() const;
    /// A screen pixel position in canvas units.
    Vec2 ScreenToCanvas(Vec2 pixels) const { return pixels / ScaleFactor(); }
    /// A canvas position in screen pixels.
    Vec2 CanvasToScreen(Vec2 units) const { return units * ScaleFactor(); }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace platform
