/*
 * Draws one frame of a world into the window or an offscreen framebuffer, runs the UI pass on top
 * and can read the result back. Two flags in the shared state steer it: one says a GL context was
 * seen, which is enough for clearing, the UI pass and reading pixels; the other says the scene can
 * be drawn too. Requesting a target size only records it, and the next Render makes the GL
 * objects. Init has to come before drawing, and Shutdown has to run while the context is still
 * current.
 */
#include "platform/render/RenderSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/PoseSolver.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/TrailTracker.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

struct RenderSystem::Impl {
    UiPass ui;
    RenderStats stats;
    int targetWidth = 0; // 0: the window at the Screen size
    int targetHeight = 0;
    bool ready = false;   // the scene can be drawn
    bool context = false; // a GL context was current at Init (the UI can be drawn even if the scene cannot)
    SceneRenderer scene;
    PoseSolver poses;
    TrailTracker trails;
    // The offscreen target and the size it was made at.
    GLuint fbo = 0, color = 0, depth = 0;
    // Size of the storage that exists now, as opposed to the requested target size; the two differ
    // between SetTargetSize and the next Render.
    int fboWidth = 0, fboHeight = 0;
    int refusedWidth = 0, refusedHeight = 0; // the size last refused (its error is logged once)

    // Zeroing the names and the size makes a second call harmless and forces BindTarget to build a
    // new target.
    void ReleaseTarget() {
        if (depth) glDeleteRenderbuffers(1, &depth);
        if (color) glDeleteRenderbuffers(1, &color);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        fbo = color = depth = 0;
        fboWidth = fboHeight = 0;
    }
    /// Binds the target for drawing: the offscreen one (made or resized as needed) or the window's.
    bool BindTarget(int width, int height) {
        if (targetWidth <= 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return true;
        }
        // A refused size leaves fbo at 0, so this branch is tried again on every Render; the
        // remembered refused size is what keeps the log from repeating each frame.
        if (!fbo || fboWidth != width || fboHeight != height) {
            ReleaseTarget();
            GLint maxSize = 0;
            glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
            if (width > maxSize || height > maxSize) {
                if (refusedWidth != width || refusedHeight != height)
                    Log::Error("renderer: an offscreen target of " + std::to_string(width) + "x" +
                               std::to_string(height) + " exceeds the GPU's limit of " +
                               std::to_string(maxSize) + " pixels a side; nothing is drawn");
                refusedWidth = width;
                refusedHeight = height;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return false;
            }
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &color);
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            fboWidth = width;
            fboHeight = height;
            // The size fields are already set here, so the failure path relies on ReleaseTarget to
            // put them back to 0.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                if (refusedWidth != width || refusedHeight != height)
                    Log::Error("renderer: no offscreen target of " + std::to_string(width) + "x" +
                               std::to_string(height) + " could be made; nothing is drawn");
                refusedWidth = width;
                refusedHeight = height;
                ReleaseTarget();
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        return true;
    }
};

RenderSystem::RenderSystem() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it. No GL object is freed at
// this point; Shutdown does that.
RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Install(World& world) {
    return world.GetOrAddSystem<RenderSystem>();
}

bool RenderSystem::Init(std::string& error) {
    if (impl_->ready) return true;
    // Without a current context GL answers no version string at all.
    if (!glGetString(GL_VERSION)) {
        error = "no OpenGL context is current";
        return false;
    }
    // Set before the version and shader checks: if either fails, Render still clears the target
    // and runs the UI pass, and Shutdown still frees what was made.
    impl_->context = true;
    // OpenGL 3.3 core, or OpenGL ES 3.0 (WebGL2 in the browser build).
    const int needed = epoxy_is_desktop_gl() ? 33 : 30;
    // epoxy packs the version as major * 10 + minor, so 3.3 reads as 33 and a 4.5 context as 45;
    // the message below splits it again with / 10 and % 10.
    if (epoxy_gl_version() < needed) {
        error = std::string(epoxy_is_desktop_gl() ? "OpenGL 3.3" : "OpenGL ES 3.0") +
                " is needed (the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ")";
        return false;
    }
    if (!impl_->scene.Init(Paths::AssetsDir() / "shaders", error)) return false;
    impl_->ready = true;
    return true;
}

bool RenderSystem::Ready() const {
    return impl_->ready;
}

void RenderSystem::FinishGpu() const {
    if (Ready()) glFinish();
}

void RenderSystem::Shutdown() {
    // Tests the context rather than readiness, since Render can have made an offscreen target even
    // when the scene failed to start. The UI pass and the requested size survive, so a later Init
    // carries on with them.
    if (!impl_->context) return;
    impl_->scene.Release();
    impl_->ReleaseTarget();
    impl_->trails.Clear();
    impl_->ready = false;
    impl_->context = false;
}

void RenderSystem::SetUiPass(UiPass pass) {
    impl_->ui = std::move(pass);
}

void RenderSystem::SetTargetSize(int width, int height) {
    // One bad side resets both, so 800 x 0 means the window. Other code can therefore test the
    // width alone.
    if (width <= 0 || height <= 0) width = height = 0;
    impl_->targetWidth = width;
    impl_->targetHeight = height;
}

int RenderSystem::TargetWidth() const {
    return impl_->targetWidth > 0 ? impl_->targetWidth : Screen::Width();
}
int RenderSystem::TargetHeight() const {
    return impl_->targetHeight > 0 ? impl_->targetHeight : Screen::Height();
}

bool RenderSystem::ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    rgba.clear();
    width = height = 0;
    if (!impl_->context) return false;
    const int w = TargetWidth(), h = TargetHeight();
    if (impl_->targetWidth > 0) {
        // What was drawn offscreen last, at the size it was drawn (a new size takes effect at the next
        // Render).
        if (!impl_->fbo || impl_->fboWidth != w || impl_->fboHeight != h) return false;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // The window's picture is in the back buffer only until the buffers are swapped; after
        // that its contents are undefined, so read before the swap.
        glReadBuffer(GL_BACK);
    }
    std::vector<std::uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Rows must be packed without padding, because the copy below steps by exactly w * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads bottom row first; images are top row first.
    rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(w) * 4;
    // With h = 3, output row 0 takes GL row 2, row 1 takes row 1 and row 2 takes row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(y) * stride,
                    rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride);
    width = w;
    height = h;
    return true;
}

std::string RenderSystem::RendererName() const {
    if (!impl_->context) return "?";
    const GLubyte* r = glGetString(GL_RENDERER);
    const GLubyte* v = glGetString(GL_VERSION);
    return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " (" +
           (v ? reinterpret_cast<const char*>(v) : "?") + ")";
}

const RenderStats& RenderSystem::LastStats() const {
    return impl_->stats;
}

void RenderSystem::Render(World& world) {
    if (!impl_->context) return;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    RenderStats stats;
    const int width = TargetWidth(), height = TargetHeight();
    // With no target the UI pass is skipped as well, and the stats are stored as zeros so that
    // LastStats does not show an older frame.
    if (!impl_->BindTarget(width, height)) {
        impl_->stats = stats;
        return;
    }
    std::vector<Camera*> cameras;
    if (impl_->ready) {
        // Poses and trails are brought up to date once, before the loop, and every camera draws
        // from the same results.
        impl_->poses.Build(world);
        impl_->trails.Update(world);
        for (Camera* c : world.FindObjectsOfType<Camera>())
            if (c->IsActiveAndEnabled()) cameras.push_back(c);
    }
    // Stable, so cameras of equal depth keep the order they were found in: depths 1, 0, 0 draw as
    // second, third, first.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });

    // The first camera's sky covers every pixel its meshes leave, so only the depth
    // needs clearing then (a full-target colour write is dear on a software rasteriser).
    const SceneLighting& l = impl_->scene.Lighting();
    glViewport(0, 0, width, height);
    // glClear obeys the depth mask; if earlier drawing left it off, the depth clear would do
    // nothing.
    glDepthMask(GL_TRUE);
    // Without the scene's shaders the UI is drawn over a plain dark target.
    const Vec3 clear = impl_->ready ? l.horizonColor : Vec3(0.08f, 0.09f, 0.11f);
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // The list is also empty when the scene is not ready, so the colour is cleared in that case
    // too.
    glClear(cameras.empty() ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (i > 0) glClear(GL_DEPTH_BUFFER_BIT); // a later camera draws over the earlier ones
        impl_->scene.Draw(world, *cameras[i], impl_->poses, impl_->trails, width, height, i == 0, stats);
        ++stats.cameras;
    }

    if (impl_->ui) {
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindTexture(GL_TEXTURE_2D, 0);
        const auto uiStart = Clock::now();
        impl_->ui(world, width, height);
        stats.uiSeconds = std::chrono::duration<double>(Clock::now() - uiStart).count();
    }
    stats.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Stored last, so a UI pass that calls LastStats sees the previous frame's figures. The times
    // are CPU wall time; GL may still be working on the commands, which FinishGpu waits for.
    impl_->stats = stats;
}

} // namespace platform
