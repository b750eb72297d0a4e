#pragma once
// RenderSystem: the frame's rendering phase (step 7 of World::Frame). It draws
// the scene seen by every camera, then hands the target to the UI pass.
//
// GL context handshake (who owns what):
//   - The window backend (SdlWindow) creates the OpenGL 3.3 core context when
//     it opens and makes it current on the main thread; it stays current for
//     the window's whole life. The render system never calls SDL.
//   - With that context current, the app installs the system (Install) and
//     calls Init, which reads the shaders from ASSETS/shaders and builds the
//     GPU meshes once. Init failing gives one error text: without a context
//     the system draws nothing at all; with one (a missing or broken shader)
//     it still clears the target and runs the UI pass, and reads pixels, but
//     draws no scene.
//   - Before the window (and so the context) goes away the app calls
//     Shutdown, which frees every GL object; the destructor never calls GL.
//   - OpenGL is called from platform/render only. A world without a
//     RenderSystem, or one that never had a context at Init, draws nothing,
//     so a headless run never touches GL and the game never asks which it is.
//
// Each Render, in order:
//   1. the target: the window's default framebuffer at Screen::Width() x
//      Screen::Height(), or an offscreen one of SetTargetSize's size;
//   2. the target's depth is cleared (its colour too when there is no camera;
//      otherwise the sky covers whatever the meshes leave, so the window
//      needs no clear of its own); then every camera that is enabled on an
//      active object draws, in increasing Camera::Depth(), its DrawList
//      (DrawList.h) with the characters posed (PoseSolver.h): opaque meshes,
//      the sky gradient behind them, blob shadows, blended meshes far to
//      near, bullet trails, world-space images, all under distance fog
//      (SceneRenderer.h). A camera draws over the whole target with the
//      target's aspect; the app keeps the Screen at the target's size, so the
//      cameras' screen mapping matches the picture;
//   3. the UI pass, when one is set, with the target's size in pixels; it is
//      called even when there is no camera. GL state on entry: framebuffer
//      the target, viewport the whole target, depth test and face culling
//      off, blending on (source alpha, one minus source alpha), no program,
//      vertex array or texture bound. The UI pass may change any GL state;
//      the next Render sets what it needs again.
// Rendering only reads the scene; it never writes an object or a component.
// Main thread only.

#include "platform/core/FrameSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class World;

/// What the last Render did (for the stats line and tests).
struct RenderStats {
    int cameras = 0;        ///< cameras drawn
    int drawCalls = 0;      ///< GL draw calls of the scene (the UI pass not counted)
    int culled = 0;         ///< renderers left out because they lay outside a camera's view
    double seconds = 0.0;   ///< wall time spent in Render, the UI pass included
    double uiSeconds = 0.0; ///< wall time of the UI pass alone
};

class RenderSystem final : public FrameSystem {
public:
    /// Draws the UI over the scene: the world and the target's size in pixels.
    using UiPass = std::function<void(World&, int pixelWidth, int pixelHeight)>;

    RenderSystem();
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    /// The world's render system, added on the first call (before the first frame).
    static RenderSystem& Install(World& world);

    /// Builds the shaders and GPU meshes; needs the window's context current.
    /// False with `error` set (and the system drawing nothing) on failure. A second call is a no-op.
    [[nodiscard]] bool Init(std::string& error);
    /// True once Init succeeded and until Shutdown: the scene is drawn.
    bool Ready() const;
    /// Frees every GL object (context still current); Render draws nothing afterwards.
    void Shutdown();

    /// Sets (or, with an empty function, removes) the UI pass drawn after the scene.
    void SetUiPass(UiPass pass);

    /// Draws into an offscreen target of this size (screenshots, benchmarks);
    /// 0 x 0 goes back to the window's framebuffer at the Screen size. A size
    /// the GPU cannot hold draws nothing, with one error line per size.
    void SetTargetSize(int width, int height);
    /// The size in pixels the next Render draws at.
    int TargetWidth() const;
    int TargetHeight() const;

    /// The pixels of the target as the last Render left them: RGBA8, top row
    /// first (image order), width x height. False without a context (no Init, or
    /// after Shutdown), and for an offscreen size that was not drawn yet.
    [[nodiscard]] bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
    /// The GL renderer and version strings ("llvmpipe (...) (4.5 ...)"); "?" without a context.
    std::string RendererName() const;

    /// Figures of the last Render.
    const RenderStats& LastStats() const;
    /// Waits until the GPU has done everything asked of it (benchmarks count
    /// its share of the frame); nothing without a context.
    void FinishGpu() const;

    /// The frame's rendering phase (see the steps above).
    void Render(World& world) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
