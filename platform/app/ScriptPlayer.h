#pragma once
// ScriptPlayer: plays a parsed action script into a world's input, the way a
// person would use the pointer, the joystick and the keys.
//
// Before each frame the runner calls BeforeFrame with the run clock the frame
// is about to have (the game clock, with paused stretches counted in frame
// time, see Runner.h); every action due by then becomes input events for that
// frame:
//   - press NAME: pointer down at the centre of the named visible button this
//     frame and up at the same place the next frame, so the click goes
//     through the UI's hit-testing. NAME is an object name, a button's
//     controlName, a report path or a path end (UISystem::FindButton); of
//     several visible, interactable matches the top-most is pressed. A missing
//     or hidden control, one covered at its centre by another element (the
//     tap is not made), or a press while the script holds the pointer is an
//     error line: logged, kept in Errors(), and the run goes on.
//   - pointer-down / pointer-move / pointer-up: the raw pointer, in pixels.
//   - joystick X Y: presses the first visible joystick at its zone's centre
//     (if the script is not already holding it) and moves the pointer so the
//     handle sits at (X, Y) canvas units (the joystick limits it to its
//     radius); joystick 0 0 lets go.
//   - key K: the key goes down this frame and up the next; a key filter
//     (SetKeyFilter) may take it instead, as the desktop controls take Escape.
//   - quit: the run ends before this frame.
// While a tap's release is still to come, later actions wait one frame, so
// the order of the file is kept.

#include "platform/app/Script.h"
#include "platform/input/InputEvent.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class World;

class ScriptPlayer {
public:
    ScriptPlayer() = default;
    ScriptPlayer(std::vector<ScriptAction> actions, std::string fileLabel);

    /// Queues the input of every action due by `upcomingClock` (run-clock seconds) into the world's
    /// InputSystem.
    void BeforeFrame(World& world, double upcomingClock);
    /// Asked before a key action is played: false takes the key (it never reaches the game).
    void SetKeyFilter(std::function<bool(Key)> filter) { keyFilter_ = std::move(filter); }
    /// A `quit` action came due.
    bool QuitReached() const { return quit_; }
    /// Every action has been played.
    bool Done() const { return next_ >= actions_.size() && followUps_.empty(); }
    /// Time of the last action (0 for an empty script).
    double LastActionTime() const { return actions_.empty() ? 0.0 : actions_.back().time; }
    /// The error lines so far ("FILE:LINE: message").
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    void Play(World& world, const ScriptAction& a);
    void Error(const ScriptAction& a, const std::string& message);

    std::vector<ScriptAction> actions_;
    std::string fileLabel_;
    size_t next_ = 0;
    std::vector<InputEvent> followUps_; // events for the next frame (tap releases, key releases)
    std::vector<std::string> errors_;
    std::function<bool(Key)> keyFilter_;
    bool quit_ = false;
    bool pointerHeld_ = false;
    bool joystickHeld_ = false;
    Vec2 joystickCentre_{0.0f}; // pixels
    Vec2 pointer_{0.0f};        // pixels
};

} // namespace platform
