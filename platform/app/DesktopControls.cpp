/*
 * Turns keyboard state into pausing and into pointer events for the on-screen joystick. Filter
 * records which keys and whether the mouse are held, and drops events the game must not see.
 * BeforeFrame then compares that state with stickActive_ and queues a press, a move or a release.
 * Keys and mouse drive one pointer, so mouseHeld_ and stickActive_ are never both left true.
 */
#include "platform/app/DesktopControls.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

#include <cmath>

namespace platform {

void DesktopControls::SetPaused(bool paused) {
    // Pausing twice must stop here: a second pass would save the scale 0 as the one to restore,
    // and resuming would leave the game frozen.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        scaleBeforePause_ = world_.Time().timeScale;
        world_.SetTimeScale(0.0f);
    } else {
        world_.SetTimeScale(scaleBeforePause_);
    }
    world_.Events().Send(GamePaused{paused});
}

bool DesktopControls::ScriptedKey(Key key) {
    if (key != Key::Escape) return true;
    SetPaused(!paused_);
    return false;
}

Vec2 DesktopControls::KeyDirection() const {
    // Opposite keys cancel to 0. W with D gives (1, 1), length about 1.414, which is scaled to
    // about (0.707, 0.707).
    Vec2 d{static_cast<float>((d_ || right_) - (a_ || left_)),
           static_cast<float>((w_ || up_) - (s_ || down_))};
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    return len > 0.0f ? d / len : Vec2(0.0f);
}

bool DesktopControls::Filter(const InputEvent& event, InputSystem& input) {
    using T = InputEvent::Type;
    switch (event.type) {
    case T::KeyDown:
    case T::KeyUp: {
        const bool down = event.type == T::KeyDown;
        switch (event.key) {
        case Key::Escape:
            if (down) SetPaused(!paused_);
            return false;
        case Key::W:
            w_ = down;
            break;
        case Key::A:
            a_ = down;
            break;
        case Key::S:
            s_ = down;
            break;
        case Key::D:
            d_ = down;
            break;
        case Key::Up:
            up_ = down;
            break;
        case Key::Down:
            down_ = down;
            break;
        case Key::Left:
            left_ = down;
            break;
        case Key::Right:
            right_ = down;
            break;
        default:
            break;
        }
        return true;
    }
    case T::PointerDown:
        // Returns before mouseHeld_ is set, which is how the matching up is recognised later. A
        // press made before the pause keeps the flag, so its up still gets through.
        if (paused_) return false;
        mouseHeld_ = true;
        if (stickActive_) ReleaseStick(input); // the mouse takes the pointer
        return true;
    case T::PointerUp: {
        const bool wasHeld = mouseHeld_;
        mouseHeld_ = false;
        return wasHeld; // an up without its down (dropped while paused) is dropped too
    }
    case T::PointerMove:
        // Real mouse motion would otherwise drag the pointer away from where the keys put it.
        return !stickActive_;
    }
    return true;
}

void DesktopControls::ReleaseStick(InputSystem& input) {
    if (!stickActive_) return;
    input.Queue(InputEvent::Up(stickAt_));
    stickActive_ = false;
}

void DesktopControls::BeforeFrame(InputSystem& input) {
    const Vec2 dir = KeyDirection();
    if (paused_ || mouseHeld_ || (dir.x == 0.0f && dir.y == 0.0f)) {
        // With the mouse held there is nothing to release, as Filter did it on the press.
        if (!mouseHeld_) ReleaseStick(input);
        return;
    }
    UISystem* ui = world_.GetSystem<UISystem>();
    Joystick* stick = ui ? ui->FindJoystick() : nullptr;
    if (stickActive_ && !stick) {
        ReleaseStick(input); // the joystick went away under the keys (a screen change)
        return;
    }
    if (!stickActive_) {
        RectTransform* zone = stick ? stick->Object().GetComponent<RectTransform>() : nullptr;
        Canvas* canvas = zone ? zone->GetCanvas() : nullptr;
        // stickActive_ stays false, so the press is tried again next frame while the keys are
        // held.
        if (!zone || !canvas) return;
        stickCentre_ = zone->ScreenRect().Center();
        stickAt_ = stickCentre_;
        // The press lands on the centre first and the move below follows in the same frame, so the
        // stick sees a drag outwards.
        input.Queue(InputEvent::Down(stickCentre_));
        stickActive_ = true;
        // Converts the radius to screen pixels: 100 at a scale factor of 1.5 gives 150. Centre and
        // radius then stay fixed until the next press.
        radiusPixels_ = stick->radius * canvas->ScaleFactor();
    }
    const Vec2 at = stickCentre_ + dir * radiusPixels_;
    // Keys held steadily queue no further moves; only a changed direction does.
    if (at != stickAt_) {
        stickAt_ = at;
        input.Queue(InputEvent::Move(at));
    }
}

} // namespace platform
