/*
 * Computes a UI element's rectangle by resolving its parents first: CanvasRect() asks
 * ParentRect(), which calls CanvasRect() on the nearest ancestor with a RectTransform, until a
 * Canvas ends the recursion. Nothing is cached here, so each call walks up again and sees the
 * current field values. ScreenRect() scales the result to pixels.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"

namespace platform {

void RectTransform::StretchToParent() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}

Canvas* RectTransform::GetCanvas() const {
    return Object().GetComponentInParent<Canvas>();
}

UIRect RectTransform::ParentRect() const {
    for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) {
        if (auto* c = o->GetComponent<Canvas>()) return c->Rect();
        if (auto* r = o->GetComponent<RectTransform>()) return r->CanvasRect();
    }
    // No ancestor has either component: a canvas is then its own reference.
    if (auto* c = Object().GetComponent<Canvas>()) return c->Rect();
    return {};
}

UIRect RectTransform::CanvasRect() const {
    if (auto* c = Object().GetComponent<Canvas>()) return c->Rect();
    const UIRect parent = ParentRect();
    if (const SceneObject* p = Object().Parent()) {
        const LayoutGroup* group = p->GetComponent<LayoutGroup>();
        if (group && group->IsActiveAndEnabled()) {
            // Placed after the active siblings before it.
            const bool row = group->direction == LayoutGroup::Direction::Row;
            float offset = group->paddingStart;
            for (const SceneObject* sibling : p->Children()) {
                if (sibling == &Object()) break;
                const RectTransform* rt = sibling->GetComponent<RectTransform>();
                if (!rt || !sibling->ActiveSelf()) continue;
                // With paddingStart 10 and spacing 5, active siblings 100 and 50 wide give 10 +
                // 105 + 55 = 170.
                offset += (row ? rt->sizeDelta.x : rt->sizeDelta.y) + group->spacing;
            }
            const Vec2 size = sizeDelta;
            if (row) return {{parent.min.x + offset, parent.Center().y - size.y * 0.5f}, size};
            // y points up, so the offset and the height both come off the top edge to reach the
            // bottom-left corner.
            return {{parent.Center().x - size.x * 0.5f, parent.Max().y - offset - size.y}, size};
        }
    }
    const Vec2 anchorLo = parent.min + parent.size * anchorMin;
    const Vec2 anchorHi = parent.min + parent.size * anchorMax;
    const Vec2 size = (anchorHi - anchorLo) + sizeDelta;
    // Across a parent 800 wide at 0, anchors 0..1, sizeDelta -20 and pivot 0.5 give size 780,
    // pivot at 400 and min 10.
    const Vec2 pivotAt = anchorLo + (anchorHi - anchorLo) * pivot + anchoredPosition;
    return {pivotAt - size * pivot, size};
}

UIRect RectTransform::ScreenRect() const {
    const Canvas* c = GetCanvas();
    return CanvasRect().Scaled(c ? c->ScaleFactor() : 1.0f);
}

} // namespace platform
