#pragma once
// SdlWindow: the desktop window with its OpenGL 3.3 core context (the SDL
// backend of the app loop).
//
// Checklist of what it implements:
//   - Open: SDL video, a resizable window, an OpenGL 3.3 core context, vsync
//     when the driver allows it; any failure is one error text, nothing left open;
//     centred at the asked size, or placed on the desktop (Placement: a stored
//     rectangle kept inside the display it lies on, or the asked shape at the
//     largest size the first display's usable area holds, WindowPlacement.h);
//   - Pump: every pending SDL event; pointer and key events go to the input
//     system (SdlInput), the drawable size to the input system's screen size,
//     focus lost / gained and minimise / restore to a pause callback (called on
//     changes only), the close button to the caller;
//   - BeginFrame / Present: viewport and clear, then swap (the drawing itself
//     belongs to the renderer);
//   - F11 toggles fullscreen (the desktop's size; the UI relayouts);
//   - an event filter sees every pointer and key event before the input
//     system and may drop it (the desktop controls: pause, key stick);
//   - Dear ImGui's SDL side (AttachGui .. DetachGui): events go to ImGui too;
//     pointer presses over an ImGui window and key presses while an ImGui
//     text field has the keyboard go to ImGui only (releases always pass);
//   - a fixed size (SetFixedSize) reported as the screen size instead of the
//     drawable's, for screenshots of an exact size.
// GL context handshake: Open makes the OpenGL 3.3 core context and leaves it
// current on the calling (main) thread for the window's whole life; the
// renderer's Init / Shutdown run between Open and the destructor.
// Main thread only.

#include "platform/app/PauseTracker.h"
#include "platform/app/WindowPlacement.h"
#include "platform/core/Math.h"
#include "platform/input/SdlInput.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

class InputSystem;

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Where Open puts the window.
    struct Placement {
        /// False: centred at the asked size. True: on the desktop, as below.
        bool onDesktop = false;
        /// The rectangle of an earlier run (kept inside a display); empty: the asked
        /// size's shape, as large as the first display's usable area holds, centred.
        std::optional<WindowRect> stored;
    };

    /// Opens the window. False with `error` set when SDL, the window or the context fails.
    [[nodiscard]] bool Open(const std::string& title, int width, int height, std::string& error,
                            const Placement& placement);
    bool IsOpen() const { return window_ != nullptr; }
    /// The client area on the desktop now, in points.
    WindowRect Rect() const;
    /// True while the window is a plain window: not fullscreen, maximised or minimised.
    bool Windowed() const;
    /// The usable area (without panels and docks) of every display, in display order.
    static std::vector<WindowRect> UsableAreas();

    /// Handles pending events. Returns false once the window was asked to close.
    bool Pump(InputSystem& input, const std::function<void(bool paused)>& onPause);
    /// Sees each pointer and key event before the input system; returning false drops it.
    void SetEventFilter(std::function<bool(const InputEvent&)> filter) { filter_ = std::move(filter); }
    /// Connects Dear ImGui's SDL side (an ImGui context must exist). False if it cannot.
    bool AttachGui();
    /// Disconnects it (before the ImGui context goes).
    void DetachGui();
    /// Feeds ImGui this frame's window size, mouse and keys (between AttachGui and DetachGui).
    void GuiNewFrame();
    /// Reports this size as the screen's (0 x 0: the drawable's again).
    void SetFixedSize(int width, int height);
    /// Switches between a window and the desktop-sized fullscreen.
    void ToggleFullscreen();
    bool Fullscreen() const { return fullscreen_; }
    /// Shows the frame.
    void Present();
    /// The drawable size in pixels.
    Vec2 DrawableSize() const;
    /// The SDL video driver in use ("x11", "wayland").
    const std::string& Driver() const { return driver_; }

private:
    void UpdateSizes(InputSystem& input);
    void Close();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    std::string driver_;
    SdlInput input_;
    PauseTracker pause_;
    std::function<bool(const InputEvent&)> filter_;
    bool guiAttached_ = false;
    bool fullscreen_ = false;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
};

} // namespace platform
