// The browser's side of Runner: the same run, its frames driven by the page.
//
// Run() opens the canvas (the page always has one: no headless fallback
// unless --headless is given), then hands the loop to the browser's
// animation callback (requestAnimationFrame, paced to the display) and
// returns 0 at once; the program's main returns with the world and the runner
// still alive, and the page keeps calling BrowserFrame. Each call is one
// iteration of the desktop loop: the run's end checks, the canvas's events,
// the script's due actions, World::Frame, and the screenshot. The frame delta
// is the real time since the last frame (at most 0.25 s); a screenshot run
// steps a fixed 1/60 s instead, like the desktop's, so a picture shows the
// same game time in both builds. When the run ends, the report (and the
// screenshot) are written as on the desktop, the callback stops, and the page
// hears of it through Module.onRunEnd(exitCode) (web/giants-page.js), which
// reads the files from the program's file system.

#include "platform/app/Runner.h"

#include "platform/app/AppWindow.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

#include <emscripten/emscripten.h>

#include <algorithm>

// Tells the page that the run ended (its report and screenshot are written).
EM_JS(void, GiantsNotifyRunEnd, (int code), {
    if (Module.onRunEnd) Module.onRunEnd(code);
});

namespace platform {

bool Runner::DisplayAvailable() {
    return true; // the page's canvas
}

int Runner::Run() {
    headless_ = options_.forceHeadless;
    const bool screenshot = !options_.screenshotPath.empty();
    screenshotCode_ = screenshot ? 1 : 0;
    if (!headless_) {
        window_ = std::make_unique<AppWindow>(world_, controls_);
        AppWindow::Options open;
        open.title = options_.program;
        open.width = options_.windowWidth;
        open.height = options_.windowHeight;
        open.fixedSize = screenshot;
        open.fontFile = options_.fontFile;
        std::string error;
        if (!window_->Open(open, error)) {
            Log::Error(options_.program + ": cannot draw on the page's canvas (" + error + ")" +
                       (screenshot ? "; no screenshot" : "; running without a picture"));
            window_.reset();
            headless_ = true;
        } else {
            Log::Info(options_.program + ": canvas open (" + window_->Describe() + ")");
        }
    } else {
        Log::Info(options_.program + ": running headless");
    }
    InputSystem::Install(world_);
    runClock_ = 0.0;
    timedOut_ = false;
    sceneShownAt_.reset();
    browserStart_ = browserLast_ = emscripten_get_now() / 1000.0;
    // 0 frames per second: the browser's animation callback sets the pace.
    emscripten_set_main_loop_arg(&Runner::BrowserFrame, this, 0, 0);
    return 0;
}

void Runner::BrowserFrame(void* runner) {
    auto* self = static_cast<Runner*>(runner);
    if (self->BrowserStep()) return;
    emscripten_cancel_main_loop();
    const int finished = self->Finish();
    const int code = self->timedOut_ && finished == 0 ? 1 : finished;
    Log::Info(self->options_.program + ": the run ended (exit code " + std::to_string(code) + ")");
    GiantsNotifyRunEnd(code);
}

bool Runner::BrowserStep() {
    const double now = emscripten_get_now() / 1000.0;
    if (ShouldEnd(now - browserStart_)) return false;
    InputSystem& input = InputSystem::Install(world_);
    const bool screenshot = !options_.screenshotPath.empty();
    float delta = options_.headlessDelta;
    if (window_) {
        if (!window_->Pump(input, pauseHook_)) return false;
        if (!screenshot) delta = std::min(0.25f, static_cast<float>(now - browserLast_));
    }
    browserLast_ = now;
    const float scale = world_.Time().timeScale;
    const float scaled = delta * scale;
    const double upcoming = runClock_ + (scale > 0.0f ? scaled : delta);
    if (script_) {
        script_->BeforeFrame(world_, upcoming);
        if (script_->QuitReached()) return false;
    }
    if (window_) window_->BeginFrame(input);
    world_.Frame(delta);
    runClock_ = upcoming;
    if (screenshot && window_ && TakeScreenshot()) return false;
    const double present = window_ ? window_->Present() : 0.0;
    if (options_.stats) stats_.Add(world_.LastPhases(), present);
    return true;
}

} // namespace platform
