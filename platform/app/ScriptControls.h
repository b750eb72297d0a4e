#pragma once
// ScriptControls: named controls that are not UI toolkit buttons (the debug
// console's immediate-mode buttons), so that scripted runs can press them
// like any other control.
//
// An immediate-mode control exists only while it is drawn. Each GUI pass the
// owner of such controls calls BeginPass(), then Drawn(name) for every
// control it draws and TakePress(name) to learn whether a scripted press is
// waiting for it, then EndPass(). A control counts as visible when it was
// drawn in the last completed pass. Press(name) (the script's `press NAME`) queues a press for
// the next pass of a visible control; the control acts on it once.
// Main thread only.

#include <string>
#include <string_view>

namespace platform {

class ScriptControls {
public:
    /// What Press found.
    enum class PressResult { Queued, Hidden, Unknown };

    /// A GUI pass begins.
    static void BeginPass();
    /// The pass is over: the controls drawn in it are the visible ones, and
    /// presses waiting for a control that is no longer drawn are dropped.
    static void EndPass();
    /// `name` is drawn in this pass.
    static void Drawn(std::string_view name);
    /// True once for a press queued for `name` (and drawn in this pass).
    static bool TakePress(std::string_view name);
    /// Queues a press of a visible control. Hidden: it was drawn once but not
    /// in the last pass; Unknown: it was never drawn.
    static PressResult Press(std::string_view name);
    /// True when `name` was drawn in the last completed pass.
    static bool IsVisible(std::string_view name);
    /// Forgets every control and press (tests, a new world).
    static void Clear();
};

} // namespace platform
