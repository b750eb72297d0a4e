#pragma once
// RectTransform: where a UI element sits, relative to its parent element.
//
// The layout follows the common anchored model. The parent's rectangle (the
// nearest ancestor with a RectTransform, or the canvas) is the reference.
// The anchors (anchorMin, anchorMax, fractions of the parent's size) mark a
// rectangle inside it; the element's size is that rectangle's size plus
// sizeDelta; its pivot (a fraction of its own size) sits at the anchor
// rectangle's point at `pivot`, moved by anchoredPosition. With both anchors
// at (0.5, 0.5) (the default), anchoredPosition is the offset of the pivot
// from the parent's centre and sizeDelta is the size.
//
// A parent with an enabled LayoutGroup places its children itself (see
// LayoutGroup.h). Everything is in canvas units (see Canvas.h), y up. The scene object's own
// transform is not used for UI layout.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UIRect.h"

namespace platform {

class Canvas;

class RectTransform : public Component {
    GIANTS_COMPONENT(RectTransform)
public:
    RectTransform() = default;
    /// Centred element of `size` at `anchoredPosition` from its parent's centre.
    RectTransform(Vec2 anchoredPosition, Vec2 size) : anchoredPosition(anchoredPosition), sizeDelta(size) {}

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    /// Stretches over the whole parent (anchors 0..1, no size delta, no offset).
    void StretchToParent();

    /// The element's rectangle in its canvas's units, from the canvas's bottom-left corner.
    UIRect CanvasRect() const;
    /// The element's rectangle in screen pixels (origin bottom-left).
    UIRect ScreenRect() const;
    /// The canvas this element belongs to (nearest ancestor with a Canvas), or null.
    Canvas* GetCanvas() const;
    /// The parent element's rectangle in canvas units (the canvas's own when there is none).
    UIRect ParentRect() const;
};

} // namespace platform
