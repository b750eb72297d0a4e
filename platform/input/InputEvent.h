#pragma once
// One input event as a source delivers it to the InputSystem.
//
// Pointer positions are screen pixels with the origin at the bottom-left
// corner of the window and y growing upwards (the UI canvas and the camera's
// screen points use the same frame).

#include "platform/core/Math.h"
#include "platform/input/Key.h"

namespace platform {

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
    Type type = Type::PointerMove;
    Vec2 position{0.0f}; ///< pointer events: where, in pixels (PointerUp: where it was let go)
    Key key = Key::A;    ///< key events

    static InputEvent Down(Vec2 p) { return {Type::PointerDown, p, Key::A}; }
    static InputEvent Move(Vec2 p) { return {Type::PointerMove, p, Key::A}; }
    static InputEvent Up(Vec2 p) { return {Type::PointerUp, p, Key::A}; }
    static InputEvent Pressed(Key k) { return {Type::KeyDown, Vec2(0.0f), k}; }
    static InputEvent Released(Key k) { return {Type::KeyUp, Vec2(0.0f), k}; }
};

} // namespace platform
