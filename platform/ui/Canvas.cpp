/*
 * Converts between screen pixels and canvas units, and registers the canvas with the UISystem
 * while it is enabled.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UISystem.h"

#include <algorithm>

namespace platform {

Vec2 Canvas::ScreenSize() const {
    if (auto* input = GetWorld().GetSystem<InputSystem>()) return input->ScreenSize();
    return {1080.0f, 1920.0f};
}

float Canvas::ScaleFactor() const {
    const Vec2 screen = ScreenSize();
    // Falling back to 1 keeps the divisions in Rect and ScreenToCanvas away from zero.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f ||
        screen.y <= 0.0f)
        return 1.0f;
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

UIRect Canvas::Rect() const {
    return {Vec2(0.0f), ScreenSize() / ScaleFactor()};
}

void Canvas::OnEnabled() {
    GetWorld().GetOrAddSystem<UISystem>().Add(*this);
}

void Canvas::OnDisabled() {
    // Looks the system up without adding it, since there is nothing to remove if none exists.
    if (auto* s = GetWorld().GetSystem<UISystem>()) s->Remove(*this);
}

} // namespace platform
