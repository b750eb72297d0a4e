#pragma once
// DesktopControls: what a desktop player has beside the mouse.
//
//   - Escape pauses: the time scale goes to 0 (the one before is kept), then
//     GamePaused{true} goes out on the world's event table (the game shows
//     its pause screen); Escape again puts the time scale back and sends
//     GamePaused{false}. While paused, pointer presses are dropped, so nothing
//     under the pause screen is pressed. Escape itself never reaches the game.
//     A script's `key Escape` (ScriptedKey) pauses and goes on the same way,
//     with a window or headless.
//   - WASD and the arrow keys deflect the on-screen joystick as a thumb would:
//     while any of them is held, a primary-pointer press is made at the centre
//     of the visible joystick's zone and dragged by the keys' direction (unit
//     length, diagonals included) times the joystick's radius; when the last
//     key comes up the pointer is released; when the joystick is hidden under
//     the keys, too (and pressed again once it shows, if they are still held).
//     The keys still reach the game.
//   - The mouse wins over the keys: a mouse press while the keys hold the
//     stick releases the stick first; while the mouse is held the keys wait,
//     and take the stick again once it is up if they are still held.
// Filter sees every window event before the input system (SdlWindow's event
// filter); BeforeFrame runs before each frame and queues the stick's pointer
// events. Main thread only.

#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"

namespace platform {

class InputSystem;
class World;

/// Sent on the world's event table (World::Events) when the player pauses the
/// game (true) or lets it go on (false); the time scale has already changed.
struct GamePaused {
    bool paused = false;
};

class DesktopControls {
public:
    explicit DesktopControls(World& world) : world_(world) {}

    /// One window event: false drops it (Escape, pointer events while paused or while the keys hold the
    /// stick).
    bool Filter(const InputEvent& event, InputSystem& input);
    /// A script's key tap: Escape pauses or goes on as the real key does and is
    /// taken (false); every other key goes to the game unchanged (true).
    bool ScriptedKey(Key key);
    /// Before each frame: presses, drags or releases the stick for the held keys.
    void BeforeFrame(InputSystem& input);

    bool Paused() const { return paused_; }
    void SetPaused(bool paused);
    /// Whether the keys hold the stick now.
    bool StickActive() const { return stickActive_; }
    /// The keys' direction (x right, y up), unit length or zero.
    Vec2 KeyDirection() const;

private:
    void ReleaseStick(InputSystem& input);

    World& world_;
    bool paused_ = false;
    float scaleBeforePause_ = 1.0f;
    bool mouseHeld_ = false;
    bool left_ = false, right_ = false, up_ = false, down_ = false; // arrow keys held
    bool a_ = false, d_ = false, w_ = false, s_ = false;            // WASD held
    bool stickActive_ = false;
    Vec2 stickCentre_{0.0f};
    Vec2 stickAt_{0.0f};
    float radiusPixels_ = 0.0f;
};

} // namespace platform
