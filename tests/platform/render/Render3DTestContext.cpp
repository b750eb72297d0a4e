/*
 * Gives tests that draw one hidden desktop GL context, opened on first demand and kept for the
 * whole process. SetUp obtains it, then installs the animation and render systems into the test's
 * world. Draw steps that world while RenderOnly just renders it, and both finish by copying the
 * frame into `pixels`, `width` and `height`. The pixel lookups read only those members, so they
 * answer for the last frame read back.
 */
#include "tests/platform/render/Render3DTestContext.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/app/HiddenGlContext.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screen.h"
#include "tests/support/XvfbDisplay.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace testing_support {
namespace {

/// The process's context and its hidden window; they live as long as the process
/// (closing SDL at exit unloads the GL driver before the leak check can read it).
struct GlContext {
    platform::HiddenGlContext* desktop = new platform::HiddenGlContext;
    std::string failure;
    bool tried = false;
};
GlContext gContext;

} // namespace

// The session bus library keeps a buffer the display connection opened for the
// whole process; that is the system's, not a leak of ours (ASan builds only).
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its unmangled name, so it needs extern "C" inside a
    // namespace.
    return "leak:libdbus-1.so\n";
}

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool EnsureGlContext(std::string& reason) {
    if (gContext.tried) {
        reason = gContext.failure;
        return gContext.desktop->IsOpen();
    }
    // Set before the attempt, so a failure is not retried: later calls return the stored reason at
    // once.
    gContext.tried = true;
    if (EnsureXDisplay().empty()) {
        gContext.failure = "no display, and Xvfb did not start (is the xvfb package installed?)";
        reason = gContext.failure;
        return false;
    }
    if (!gContext.desktop->Open("render test", gContext.failure)) {
        reason = gContext.failure;
        return false;
    }
    return true;
}

bool WithEsContext(const std::function<void()>& body, std::string& reason) {
    if (!EnsureGlContext(reason)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_Window* window = SDL_CreateWindow("es test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    // Later windows get the desktop context's attributes again.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    // Attributes are global to SDL. The major version is 3 for both contexts, so only the minor
    // version and profile are put back.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    bool ok = false;
    if (context) {
        body();
        ok = true;
        SDL_GL_DeleteContext(context);
    } else {
        // Covers a failed window as well as a failed context. The text is taken before
        // SDL_DestroyWindow, as later SDL calls may replace it.
        reason = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
    }
    if (window) SDL_DestroyWindow(window);
    gContext.desktop->MakeCurrent();
    return ok;
}

void SceneRenderTest::SetUp() {
    std::string reason;
    if (!EnsureGlContext(reason)) GTEST_SKIP() << "no GL context: " << reason;
    platform::Paths::SetAssetsDir(GIANTS_SOURCE_ASSETS);
    // PixelAt uses camera screen points as pixel coordinates, so the screen and the render target
    // must have the same size.
    platform::Screen::SetSize(kWidth, kHeight);
    platform::AnimationSystem::Install(*world);
    render = &platform::RenderSystem::Install(*world);
    std::string error;
    ASSERT_TRUE(render->Init(error)) << error;
    render->SetTargetSize(kWidth, kHeight);
}

void SceneRenderTest::TearDown() {
    // TearDown also runs after a skipped SetUp, where `render` is still null.
    if (render) render->Shutdown();
}

void SceneRenderTest::ReadBack() {
    ASSERT_TRUE(render->ReadPixels(pixels, width, height));
    // GIANTS_RENDER_TEST_DUMP=DIR keeps each frame as DIR/<test>-<n>.ppm, to look at a failure.
    const char* dump = std::getenv("GIANTS_RENDER_TEST_DUMP");
    if (!dump || !*dump) return;
    // Counts across the process, not per test: if one test writes frames 0 and 1, the next one's
    // first file ends in -2.ppm.
    static int frame = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path =
        std::string(dump) + "/" + (info ? info->name() : "frame") + "-" + std::to_string(frame++) + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // P6 stores three bytes a pixel, so the fourth byte of each is dropped. Both sides keep
        // the top row first, so no flip is needed.
        std::fprintf(f, "P6\n%d %d\n255\n", width, height);
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::fwrite(&pixels[i], 1, 3, f);
        std::fclose(f);
    }
}

void SceneRenderTest::Draw(float dt) {
    Step(1, dt);
    ReadBack();
}

void SceneRenderTest::RenderOnly() {
    render->Render(*world);
    ReadBack();
}

Rgb SceneRenderTest::Pixel(int x, int y) const {
    // No real colour has negative channels, so a lookup outside the frame, or before the first
    // one, cannot match an expected colour.
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    // Flips y, since the buffer starts at the top: in a 320 by 240 frame, (10, 0) is in row 239,
    // at byte (239 * 320 + 10) * 4 = 305960.
    const size_t row = static_cast<size_t>(height - 1 - y);
    const size_t i = (row * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

Rgb SceneRenderTest::PixelAt(const platform::Camera& camera, const platform::Vec3& world) const {
    const platform::Vec3 s = camera.WorldToScreenPoint(world);
    return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
}

platform::Camera& SceneRenderTest::MakeCamera(const platform::Vec3& position, const platform::Vec3& target) {
    platform::SceneObject& o = world->CreateObject("Main Camera");
    o.SetPosition(position);
    o.LookAt(target);
    auto& camera = o.AddComponent<platform::Camera>();
    camera.SetMain(true);
    return camera;
}

} // namespace testing_support
