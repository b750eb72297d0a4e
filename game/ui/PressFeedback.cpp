/*
 * Darkens a control's image when a press begins and puts the colour back when it ends or the
 * component is disabled. held_ remembers the last frame's answer, and restColor_ the colour to
 * return to.
 */
#include "game/ui/PressFeedback.h"

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/UISystem.h"

namespace giants {

platform::Image* PressFeedback::TintedImage() const {
    if (platform::Image* target = tintTarget.Get()) return target;
    return GetComponent<platform::Image>();
}

void PressFeedback::OnCreated() {
    if (auto* image = TintedImage()) restColor_ = image->color;
}

void PressFeedback::OnFrame() {
    auto* input = GetWorld().GetSystem<platform::InputSystem>();
    auto* ui = GetWorld().GetSystem<platform::UISystem>();
    auto* button = GetComponent<platform::Button>();
    bool held = false;
    if (input && ui && button && input->PointerHeld()) held = ui->HitTest(input->PointerPosition()) == button;
    // Acting only on a change keeps the tint from compounding: repeated each frame, 1.0 would
    // become 0.7, then 0.49.
    if (held == held_) return;
    held_ = held;
    if (auto* image = TintedImage()) {
        // Taken afresh at each press, so a colour set while the control was at rest is kept.
        if (held) restColor_ = image->color;
        image->color = held ? platform::Vec4(restColor_.x * pressedTint, restColor_.y * pressedTint,
                                             restColor_.z * pressedTint, restColor_.w)
                            : restColor_;
    }
}

void PressFeedback::OnDisabled() {
    if (held_)
        if (auto* image = TintedImage()) image->color = restColor_;
    held_ = false;
}

} // namespace giants
