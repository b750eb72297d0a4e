/*
 * Turns the due actions of a parsed script into input events, queued in the world's InputSystem
 * ahead of each frame. BeforeFrame first sends the releases left over from the frame before, then
 * hands due actions one by one to Play, which may leave a new release behind. Buttons and the
 * joystick are worked through one simulated pointer, so the held flags and the last pointer
 * position are shared by the actions that use it. The action list has to be sorted by time,
 * because playback stops at the first action that is not yet due.
 */
#include "platform/app/ScriptPlayer.h"

#include "platform/app/ScriptControls.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"

namespace platform {
ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions, std::string fileLabel)
    : actions_(std::move(actions)), fileLabel_(std::move(fileLabel)) {}

// The failed action is not retried: BeforeFrame has already stepped past it, and the script
// carries on with the next one.
void ScriptPlayer::Error(const ScriptAction& a, const std::string& message) {
    std::string line = fileLabel_ + ":" + std::to_string(a.line) + ": " + a.text + ": " + message;
    Log::Error(line);
    // The line is moved away here, so logging has to come first.
    errors_.push_back(std::move(line));
}

void ScriptPlayer::BeforeFrame(World& world, double upcomingClock) {
    InputSystem& input = InputSystem::Install(world);
    const bool tapInFlight = !followUps_.empty();
    // A press keeps pointerHeld_ set until its Up is queued here; a key release leaves the flag
    // alone.
    for (const InputEvent& e : followUps_) {
        input.Queue(e);
        if (e.type == InputEvent::Type::PointerUp) pointerHeld_ = false;
    }
    followUps_.clear();
    if (tapInFlight) return; // the release goes alone; due actions follow next frame
    // The small tolerance absorbs rounding in the clock: an action at 2.0 still plays when the
    // clock reads 1.9999999995.
    while (next_ < actions_.size() && actions_[next_].time <= upcomingClock + 1e-9) {
        Play(world, actions_[next_++]);
        // An action that left a release behind ends the frame's batch, so a second line with the
        // same time cannot overtake that release.
        if (quit_ || !followUps_.empty()) break;
    }
}

void ScriptPlayer::Play(World& world, const ScriptAction& a) {
    InputSystem& input = InputSystem::Install(world);
    UISystem* ui = world.GetSystem<UISystem>();
    switch (a.kind) {
    case ScriptAction::Kind::Quit:
        quit_ = true;
        return;
    case ScriptAction::Kind::PointerDown:
        pointer_ = a.xy;
        pointerHeld_ = true;
        input.Queue(InputEvent::Down(a.xy));
        return;
    case ScriptAction::Kind::PointerMove:
        pointer_ = a.xy;
        input.Queue(InputEvent::Move(a.xy));
        return;
    case ScriptAction::Kind::PointerUp:
        // The joystick is held by the same pointer, so a raw pointer-up lets go of it too.
        pointerHeld_ = joystickHeld_ = false;
        input.Queue(InputEvent::Up(pointer_));
        return;
    case ScriptAction::Kind::Key:
        // A key the filter takes leaves no release behind, so the next due action can still play
        // in this frame.
        if (keyFilter_ && !keyFilter_(a.key)) return;
        input.Queue(InputEvent::Pressed(a.key));
        followUps_.push_back(InputEvent::Released(a.key));
        return;
    case ScriptAction::Kind::Press: {
        if (pointerHeld_) {
            Error(a, "the pointer is held (pointer-up or joystick 0 0 first)");
            return;
        }
        // Without a UISystem the lookup is empty and the name is tried on ScriptControls; past
        // that branch a button was found, so ui is not null.
        const UISystem::ButtonLookup found = ui ? ui->FindButton(world, a.name) : UISystem::ButtonLookup{};
        if (!found.button) {
            // Immediate-mode controls (the debug console) answer by name too.
            const ScriptControls::PressResult other = ScriptControls::Press(a.name);
            // Such a control takes the press itself when it is drawn, so no pointer event or
            // release is needed.
            if (other == ScriptControls::PressResult::Queued) return;
            const bool hidden = found.hidden || other == ScriptControls::PressResult::Hidden;
            Error(a, hidden ? "the control \"" + a.name + "\" is hidden"
                            : "there is no control named \"" + a.name + "\"");
            return;
        }
        const RectTransform* rt = found.button->Object().GetComponent<RectTransform>();
        const Vec2 centre = rt ? rt->ScreenRect().Center() : Vec2(0.0f);
        if (ui->HitTest(centre) != found.button) {
            // A person's tap would land on whatever lies on top; say what that is.
            const SceneObject* top = ui->RaycastTop(centre);
            Error(a, top ? "the control \"" + a.name + "\" is covered by \"" + ObjectPath(*top) + "\""
                         : "the control \"" + a.name + "\" cannot be pressed at its centre");
            return;
        }
        // The tap counts as holding the pointer until its Up goes out at the start of the next
        // BeforeFrame.
        pointer_ = centre;
        pointerHeld_ = true;
        input.Queue(InputEvent::Down(centre));
        followUps_.push_back(InputEvent::Up(centre));
        return;
    }
    case ScriptAction::Kind::Joystick: {
        const bool release = a.xy.x == 0.0f && a.xy.y == 0.0f;
        if (release) {
            // Letting go of a joystick that is not held does nothing and is not an error.
            if (joystickHeld_) {
                input.Queue(InputEvent::Up(pointer_));
                joystickHeld_ = pointerHeld_ = false;
            }
            return;
        }
        Joystick* stick = ui ? ui->FindJoystick() : nullptr;
        const RectTransform* zone = stick ? stick->Object().GetComponent<RectTransform>() : nullptr;
        const Canvas* canvas = zone ? zone->GetCanvas() : nullptr;
        // Only the first deflection presses down; while the stick stays held, later ones just move
        // the pointer.
        if (!joystickHeld_) {
            if (!zone || !canvas) {
                Error(a, "there is no visible joystick");
                return;
            }
            if (pointerHeld_) {
                Error(a, "the pointer is held (pointer-up first)");
                return;
            }
            // The centre is stored at the press, so later moves are measured from the same point
            // even if the zone's rectangle changes meanwhile.
            joystickCentre_ = zone->ScreenRect().Center();
            if (ui->HitTest(joystickCentre_) != stick) {
                const SceneObject* top = ui->RaycastTop(joystickCentre_);
                Error(a,
                      "the joystick is covered by \"" + (top ? ObjectPath(*top) : std::string("?")) + "\"");
                return;
            }
            input.Queue(InputEvent::Down(joystickCentre_));
            joystickHeld_ = pointerHeld_ = true;
        }
        // Deflections are in canvas units, the pointer in pixels: at a scale of 2, (30, -40) puts
        // the pointer 60 pixels right of the centre and 80 below it.
        const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
        pointer_ = joystickCentre_ + a.xy * scale;
        input.Queue(InputEvent::Move(pointer_));
        return;
    }
    }
}

} // namespace platform
