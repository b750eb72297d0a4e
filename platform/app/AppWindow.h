#pragma once
// AppWindow: the windowed side of a run. It opens the SDL window, starts the
// renderer (RenderSystem) and the 2D pass (GuiSystem) in its GL context, and
// puts the desktop controls (DesktopControls: Escape pause, the key stick;
// F11 is the window's own) before the window's events.
//
// Lifecycle: Open (window, then renderer, then 2D pass; a renderer or UI that
// cannot start logs one error line and the window stays: the render system
// still clears it and runs the UI pass when only its shaders failed)
// -> per frame: Pump, BeginFrame, World::Frame, Present -> Close (2D pass,
// renderer, window, in that order; the destructor closes too).
// With a fixed size (screenshots) the scene and the UI are drawn offscreen at
// exactly that size, whatever the window became.
// With a placement key the window opens where the settings store says it was
// last (under that key, "X Y WIDTH HEIGHT"), else at the largest size of the
// asked shape that the display's usable area holds (WindowPlacement.h); a
// move or resize is stored once the window has kept its new place for half a
// second, and at Close (fullscreen, maximised and minimised states are not
// stored). Main thread only.

#include "platform/app/DesktopControls.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InputSystem;
class SdlWindow;
class World;

class AppWindow {
public:
    struct Options {
        std::string title = "giants";
        int width = 540; ///< window size in points
        int height = 960;
        bool fixedSize = false;         ///< draw offscreen at width x height exactly (screenshots)
        std::filesystem::path fontFile; ///< empty: the CJK font the project installs
        /// The settings key of the window's place between runs; empty: centred at width x height.
        /// Not with a fixed size.
        std::string placementKey;
    };

    /// `controls` (the run's, kept by its owner) hear the window's events first.
    AppWindow(World& world, DesktopControls& controls);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    /// Opens the window and starts drawing. False with `error` set when no window opens.
    [[nodiscard]] bool Open(const Options& options, std::string& error);
    /// "x11, llvmpipe (...)": the video driver and the GL renderer, for the log.
    std::string Describe() const;
    /// True when the renderer and the 2D pass both started.
    bool Drawing() const { return renderReady_ && uiReady_; }

    /// Handles pending events; false once the window was asked to close.
    bool Pump(InputSystem& input, const std::function<void(bool paused)>& onPause);
    /// Before the frame: the key stick's pointer events.
    void BeginFrame(InputSystem& input);
    /// Shows the frame; returns the seconds it took.
    double Present();
    void Close();

    DesktopControls& Controls() { return controls_; }
    /// Whether F11 put the window in fullscreen.
    bool Fullscreen() const;
    /// The pixels of the last frame as drawn (RGBA8, top row first). False when nothing was drawn.
    [[nodiscard]] bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;

private:
    /// Notes a new place of the window and stores it once it has kept it (or `now`, at Close).
    void KeepPlacement(bool now);

    World& world_;
    std::unique_ptr<SdlWindow> window_;
    std::string placementKey_;
    std::string storedPlacement_; // the text last read or written under the key
    std::string seenPlacement_;   // the place last seen, not yet stored while it differs
    double seenSince_ = 0.0;      // steady-clock seconds when it was first seen
    DesktopControls& controls_;
    InputSystem* input_ = nullptr;
    bool renderReady_ = false;
    bool uiReady_ = false;
};

} // namespace platform
