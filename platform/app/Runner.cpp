/*
 * Carries a run from its set-up to its exit code, with a window or headless. LoadScript has to
 * come before Run for a script to be played. Run then repeats one cycle: end checks, window
 * events, frame delta, due script actions, the world's frame, then the screenshot or the present.
 * The run clock ties these together: each completed frame advances it, and the end checks, the
 * script and a timed screenshot are measured against it. Once the loop has started, leaving it
 * leads through Finish, which closes the window, writes the report and picks the exit code.
 */
#include "platform/app/Runner.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/app/AppWindow.h"
#include "platform/app/Screenshot.h"
#include "platform/app/StopSignals.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/UISystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace platform {

Runner::Runner(World& world, RunOptions options)
    : signals_(std::make_unique<StopSignals>()), world_(world), options_(std::move(options)),
      controls_(world) {
    // Installed before any frame: systems must not be added while a frame walks them.
    InputSystem::Install(world_);
    UISystem::Install(world_);
    AnimationSystem::Install(world_);
    // Without a report path capture_ stays null, which the destructor and Finish both check for.
    if (!options_.reportPath.empty()) {
        capture_ = std::make_shared<CaptureSink>();
        Log::AddSink(capture_);
    }
}

Runner::~Runner() {
    if (capture_) Log::RemoveSink(capture_);
}

#ifndef __EMSCRIPTEN__ // the browser's are in RunnerBrowser.cpp
// Reads names from the environment without connecting, so Run must still cope with a window that
// fails to open. A variable set to an empty string counts as unset.
bool Runner::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
#endif

bool Runner::LoadScript() {
    scriptError_.clear();
    script_.reset();
    if (options_.scriptPath.empty()) return true;
    // The namespace is spelled out because the member LoadScript hides the free function of the
    // same name.
    ParsedScript parsed = platform::LoadScript(options_.scriptPath);
    if (!parsed.Ok()) {
        scriptError_ = parsed.error;
        Log::Error(parsed.error);
        return false;
    }
    script_.emplace(std::move(parsed.actions), options_.scriptPath);
    // A scripted Escape pauses as the real key does, with a window or headless.
    script_->SetKeyFilter([this](Key key) { return controls_.ScriptedKey(key); });
    return true;
}

// These are errors from playing the script. One that failed to load leaves script_ empty, so its
// error is found in ScriptError() and not here.
std::vector<std::string> Runner::ScriptErrors() const {
    return script_ ? script_->Errors() : std::vector<std::string>{};
}

// quitAfter wins over the script, even when actions are still to come after it. With neither there
// is no planned end.
std::optional<double> Runner::PlannedEnd() const {
    if (options_.quitAfter) return *options_.quitAfter;
    if (script_) return script_->LastActionTime() + options_.scriptTail;
    return std::nullopt;
}

// For example, a last action at 5 s with a tail of 10 s plans an end at 15 s, which allows 60 + 2
// * 15 = 90 s of real time.
std::optional<double> Runner::RealTimeLimit() const {
    if (options_.realTimeLimit) return *options_.realTimeLimit;
    if (const auto end = PlannedEnd()) return 60.0 + 2.0 * *end;
    return std::nullopt;
}

// Called before each frame, so a quitAfter of 0 ends the run with no frame at all. The real-time
// limit comes last: timedOut_ is set only when no other reason ended the run at the same check.
// The 1e-9 lets a clock summed from many deltas count as there when rounding leaves it a hair
// short.
bool Runner::ShouldEnd(double realSeconds) {
    if (world_.QuitRequested()) return true;
    if (StopSignals::Requested()) {
        Log::Info(options_.program + ": stopped by a signal");
        return true;
    }
    if (options_.quitAfter && runClock_ + 1e-9 >= *options_.quitAfter) return true;
    // A screenshot run ends with its picture, not with the script's tail.
    if (script_ && !options_.quitAfter && options_.screenshotPath.empty() && script_->Done() &&
        runClock_ + 1e-9 >= *PlannedEnd())
        return true;
    if (const auto limit = RealTimeLimit(); limit && realSeconds >= *limit) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", *limit);
        Log::Error(options_.program + ": the run took more than its " + seconds +
                   " s of real time (the game's time scale stayed near 0?); ending it");
        timedOut_ = true;
        return true;
    }
    return false;
}

#ifndef __EMSCRIPTEN__
int Runner::Run() {
    headless_ = options_.forceHeadless || !DisplayAvailable();
    const bool screenshot = !options_.screenshotPath.empty();
    screenshotCode_ = screenshot ? 1 : 0; // until the picture is written
    if (screenshot && headless_) {
        Log::Error(options_.program +
                   ": --screenshot draws with the real renderer and needs a display; without one, run "
                   "it under Xvfb: xvfb-run -a -s \"-screen 0 2048x2048x24\" " +
                   options_.program + " --screenshot FILE ...");
        // This return and the one after a failed Open bypass Finish, so no report is written.
        return 2;
    }
    if (!headless_) {
        window_ = std::make_unique<AppWindow>(world_, controls_);
        AppWindow::Options open;
        open.title = options_.program;
        open.width = options_.windowWidth;
        open.height = options_.windowHeight;
        open.fixedSize = screenshot;
        open.fontFile = options_.fontFile;
        if (!screenshot) open.placementKey = options_.windowPlacementKey;
        std::string error;
        if (!window_->Open(open, error)) {
            Log::Error(options_.program + ": cannot open a window (" + error + ")" +
                       (screenshot ? "; no screenshot" : "; running headless"));
            window_.reset();
            headless_ = true;
            if (screenshot) return 2;
        } else {
            Log::Info(options_.program + ": window open (" + window_->Describe() + ")");
        }
    } else {
        Log::Info(options_.program + ": running headless");
    }

    InputSystem& input = InputSystem::Install(world_);
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    const auto start = last;
    runClock_ = 0.0;
    timedOut_ = false;
    sceneShownAt_.reset();
    while (!ShouldEnd(std::chrono::duration<double>(Clock::now() - start).count())) {
        float delta = options_.headlessDelta;
        if (window_) {
            if (!window_->Pump(input, pauseHook_)) break;
            // A screenshot steps fixed frames, unpaced: the picture shows the same game time everywhere.
            if (!screenshot) {
                // A target of 0 or less means none is set, and would otherwise break the division
                // below.
                const int fps = world_.Time().targetFrameRate > 0 ? world_.Time().targetFrameRate : 60;
                const auto period =
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
                std::this_thread::sleep_until(last + period);
                const auto now = Clock::now();
                delta =
                    std::min(0.25f, static_cast<float>(std::chrono::duration<double>(now - last).count()));
                // Restarting from now drops lost time instead of making it up: after a stall of 2
                // s the game moves on by 0.25 s and the next frame is paced normally.
                last = now;
            }
        } else if (options_.realtime) {
            // Here the deadline moves by exactly one delta, not to the present time, so after a
            // slow frame the following ones wait less until the schedule is met again.
            last += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delta));
            std::this_thread::sleep_until(last);
        }
        // The game's own step (computed as the world does), or the frame's while it is paused.
        const float scale = world_.Time().timeScale;
        const float scaled = delta * scale;
        // A delta of 0.02 adds 0.01 at time scale 0.5, but the full 0.02 at scale 0, where the
        // game clock would stand still.
        const double upcoming = runClock_ + (scale > 0.0f ? scaled : delta);
        if (script_) {
            // The script gets the clock value this frame will end at, so an action falling due
            // within the frame is queued before the world runs it. At a quit the frame is skipped
            // and runClock_ keeps its old value.
            script_->BeforeFrame(world_, upcoming);
            if (script_->QuitReached()) break;
        }
        if (window_) window_->BeginFrame(input);
        world_.Frame(delta);
        runClock_ = upcoming;
        if (screenshot && window_ && TakeScreenshot()) break;
        const double present = window_ ? window_->Present() : 0.0;
        if (options_.stats) stats_.Add(world_.LastPhases(), present);
    }
    const int code = Finish();
    // Only a 0 is turned into 1 by a timeout; a failure code from Finish passes through.
    return timedOut_ && code == 0 ? 1 : code;
}
#endif

bool Runner::ScreenshotDue() {
    // The run clock: the game clock, with a paused stretch counted in frame time, so a picture of the
    // paused game is taken as the script's times run on.
    if (options_.screenshotAt) return runClock_ + 1e-9 >= *options_.screenshotAt;
    if (options_.screenshotScene.empty()) return true;
    // The time is latched once and kept even if the scene changes later. A scene first seen at
    // game time 3.2 with a delay of 1.5 makes the picture due from 4.7 on.
    if (!sceneShownAt_ && world_.ActiveSceneName() == options_.screenshotScene)
        sceneShownAt_ = world_.Time().time;
    return sceneShownAt_ && world_.Time().time + 1e-9 >= *sceneShownAt_ + options_.screenshotSceneDelay;
}

bool Runner::TakeScreenshot() {
    const bool due = ScreenshotDue();
    // A clock held near time scale 0 all but never gets there, a scene may never come; the picture
    // is taken a minute of real time later.
    const bool stuck = world_.Time().unscaledTime >= options_.screenshotAt.value_or(0.0) + 60.0;
    if (!due && !stuck) return false;
    if (!due)
        Log::Error(options_.program + (options_.screenshotAt
                                           ? ": the game clock stands still; taking the screenshot now"
                                           : ": the " + options_.screenshotScene +
                                                 " scene did not come up; taking the screenshot now"));
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    if (!window_->ReadPixels(rgba, width, height)) {
        error = "screenshot " + options_.screenshotPath + ": nothing was drawn (the renderer did not start)";
    } else if (Screenshot::WritePng(options_.screenshotPath, rgba, width, height, error)) {
        Log::Info(options_.program + ": screenshot " + options_.screenshotPath + " (" +
                  std::to_string(width) + " x " + std::to_string(height) + ", game time " +
                  std::to_string(world_.Time().time) + " s)");
        screenshotCode_ = 0;
        return true;
    }
    Log::Error(options_.program + ": " + error);
    // A failed picture ends the run too, with screenshotCode_ still 1, rather than trying again on
    // the next frame.
    return true;
}

int Runner::Finish() {
    window_.reset();
    // A picture that was due but could not be written already has its error line from
    // TakeScreenshot.
    if (!options_.screenshotPath.empty() && screenshotCode_ && !ScreenshotDue())
        Log::Error(options_.program + ": the run ended at game time " + std::to_string(world_.Time().time) +
                   " s, before the screenshot was due; nothing written");
    if (options_.stats) std::fputs(stats_.Summary().c_str(), stdout);
    if (options_.reportPath.empty()) return screenshotCode_;
    // The lines are copied before the report is built, so anything logged from here on, such as a
    // failed write, is not in it.
    const auto lines = capture_ ? capture_->Lines() : std::vector<LogLine>{};
    const auto doc = report_.Build(world_, headless_, ScriptErrors(), lines);
    std::string error;
    if (!RunReport::Write(options_.reportPath, doc, error)) {
        Log::Error(options_.program + ": " + error);
        // A lost report gives 1 even when the screenshot succeeded.
        return 1;
    }
    return screenshotCode_;
}

} // namespace platform
