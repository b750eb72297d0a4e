/*
 * Turns pointer positions into a knob offset and reads that offset back as the stick's value. The
 * deflection is kept in the handle's anchoredPosition, so Deflection() and Direction() follow
 * whatever wrote it last. PointerDown() fixes the centre that later Drag() calls measure from, and
 * PointerUp() doubles as the reset to rest.
 */
#include "platform/ui/Joystick.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/RectTransform.h"

#include <glm/geometric.hpp>

namespace platform {

Vec2 Joystick::Deflection() const {
    const RectTransform* h = handle.Get();
    return h ? h->anchoredPosition : Vec2(0.0f);
}

Vec2 Joystick::Direction() const {
    // Also keeps the division below from dividing by zero.
    if (radius <= 0.0f) return Vec2(0.0f);
    Vec2 d = Deflection() / radius;
    d.x = d.x < -1.0f ? -1.0f : d.x > 1.0f ? 1.0f : d.x;
    d.y = d.y < -1.0f ? -1.0f : d.y > 1.0f ? 1.0f : d.y;
    return d;
}

void Joystick::PointerDown(Vec2 canvasPoint) {
    pressed_ = true;
    centre_ = canvasPoint;
    if (RectTransform* bg = background.Get()) {
        // Anchored at the zone's bottom-left corner, so the offset is the point inside the zone.
        const UIRect parent = bg->ParentRect();
        bg->anchorMin = bg->anchorMax = Vec2(0.0f);
        bg->pivot = Vec2(0.5f);
        bg->anchoredPosition = canvasPoint - parent.min;
        bg->Object().SetActive(true);
    }
    if (RectTransform* h = handle.Get()) h->anchoredPosition = Vec2(0.0f);
}

void Joystick::Drag(Vec2 canvasPoint) {
    if (!pressed_) return;
    Vec2 d = canvasPoint - centre_;
    const float length = glm::length(d);
    // Shortens the offset but keeps its direction: with radius 100, (300, 400) has length 500 and
    // becomes (60, 80).
    if (radius >= 0.0f && length > radius) d *= radius / length;
    if (RectTransform* h = handle.Get()) h->anchoredPosition = d;
}

void Joystick::PointerUp() {
    pressed_ = false;
    if (RectTransform* h = handle.Get()) h->anchoredPosition = Vec2(0.0f);
    if (RectTransform* bg = background.Get()) bg->Object().SetActive(false);
}

void Joystick::OnEnabled() {
    PointerUp();
}

void Joystick::OnFirstFrame() {
    // PointerUp() would drop a press made before the first frame.
    if (!pressed_) PointerUp();
}

void Joystick::OnDisabled() {
    pressed_ = false;
    if (RectTransform* h = handle.Get()) h->anchoredPosition = Vec2(0.0f);
}

} // namespace platform
