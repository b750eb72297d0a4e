#pragma once
// SdlWindow: the desktop window with its OpenGL 3.3 core context (the SDL
// backend of the app loop).
//
// Checklist of what it implements:
//   - Open: SDL video, a resizable window, an OpenGL 3.3 core context, vsync
//     when the driver allows it; any failure is one error text, nothing left open;
//   - Pump: every pending SDL event; pointer and key events go to the input
//     system (SdlInput), the drawable size to the input system's screen size,
//     focus lost / gained and minimise / restore to a pause callback (called on
//     changes only), the close button to the caller;
//   - BeginFrame / Present: viewport and clear, then swap (the drawing itself
//     belongs to the renderer).
// Main thread only.

#include "platform/app/PauseTracker.h"
#include "platform/core/Math.h"
#include "platform/input/SdlInput.h"

#include <functional>
#include <string>

struct SDL_Window;

namespace platform {

class InputSystem;

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    /// Opens the window. False with `error` set when SDL, the window or the context fails.
    [[nodiscard]] bool Open(const std::string& title, int width, int height, std::string& error);
    bool IsOpen() const { return window_ != nullptr; }

    /// Handles pending events. Returns false once the window was asked to close.
    bool Pump(InputSystem& input, const std::function<void(bool paused)>& onPause);
    /// Sets the viewport to the drawable and clears it.
    void BeginFrame();
    /// Shows the frame.
    void Present();
    /// The drawable size in pixels.
    Vec2 DrawableSize() const;
    /// The GL renderer string of the context (for the log).
    std::string RendererName() const;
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
};

} // namespace platform
