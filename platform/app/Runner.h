#pragma once
// Runner: the app loop of the game executable.
//
//   World world;
//   Runner runner(world, options);      // installs input, UI and animation systems
//   if (!runner.LoadScript()) return 2; // a malformed script stops the run before it starts
//   ...register and load the first scene...
//   return runner.Run();
//
// Headless (forceHeadless, or neither DISPLAY nor WAYLAND_DISPLAY set): frames
// of a fixed delta (1/60 s), as fast as they compute (or, with realtime, each
// after its delta of real time); "PROGRAM: running headless" is logged once. With a display: an SDL window
// (placed as RunOptions::windowPlacementKey says, AppWindow.h) with an OpenGL 3.3 core context, drawn by the
// renderer and the UI pass and shown after each frame; SDL events go to the input system; focus lost or
// gained and minimise or restore call the pause hook (true on pause, false on resume; on changes only);
// frames are paced to the world's target frame rate (60 frames per second when it has none) with the real
// elapsed time as delta (at most 0.25 s); closing the window ends the run. A window that cannot be opened
// logs one error line and the run goes on headless.
//
// The run ends when the world asks to quit, on Ctrl+C or SIGTERM (received
// from the Runner's construction on, or earlier under the program's own
// StopSignals; the run ends at the next frame boundary, or before its first
// frame, and the report is still written), when the run clock reaches
// quitAfter, when the window is closed, or, in a scripted run without
// quitAfter, at the script's `quit` or scriptTail seconds after its last
// action. Before each frame the script's due actions are queued as input.
//
// The run clock times quitAfter and the script. It is the game clock while
// the game runs; a stretch at time scale 0 (the game paused) counts in frame
// time instead: each paused frame adds its unscaled delta (1/60 s headless,
// the real elapsed time with a window). So a paused game still gets its
// actions (the press on the pause menu's Resume button) and still ends, and
// a run that never pauses keeps the game clock's timings exactly. A run with
// quitAfter or a script also has a hard limit in real time
// (RunOptions::realTimeLimit); past it, one error line, the report, exit code 1.
//
// With a report path the log is captured from construction on and the
// report is written at the end (RunReport.h).
// The window side (renderer, UI, F11) is AppWindow; the desktop controls
// (Escape pause, key stick) are the Runner's, so a script's `key Escape`
// pauses and goes on as the real key does, headless too.
// With a screenshot path the run needs a display (without one it logs one
// line saying how to run under Xvfb and ends with 2); it ends after the
// picture is written (1 when it could not be). With stats the frame time
// split is printed to stdout at the end.
// Main thread only.

#include "platform/app/DesktopControls.h"
#include "platform/app/FrameStats.h"
#include "platform/app/RunOptions.h"
#include "platform/app/RunReport.h"
#include "platform/app/ScriptPlayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class AppWindow;
class CaptureSink;
class StopSignals;
class World;

class Runner {
public:
    Runner(World& world, RunOptions options);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    /// True when a display server is named in the environment.
    static bool DisplayAvailable();

    /// Reads and checks the script of the options (true when there is none).
    /// On failure logs the error ("FILE:LINE: message") and returns false.
    [[nodiscard]] bool LoadScript();
    /// The script error of the last LoadScript, empty if none.
    const std::string& ScriptError() const { return scriptError_; }

    /// Called with true when the app goes to the background, false when it comes back.
    void SetPauseHook(std::function<void(bool paused)> hook) { pauseHook_ = std::move(hook); }
    /// The report, for contributors and the settings source.
    RunReport& Report() { return report_; }

    /// Runs to the end. Exit code: 0, or 1 when the report could not be written or the
    /// real-time limit ended the run.
    int Run();
    /// The run clock: game seconds, with paused stretches counted in frame time (see above).
    double RunClock() const { return runClock_; }
    /// Whether the run is (or was) headless; known once Run has begun.
    bool Headless() const { return headless_; }
    /// The script's error lines so far.
    std::vector<std::string> ScriptErrors() const;

private:
    bool ShouldEnd(double realSeconds);
    /// Where the run clock ends the run (quitAfter, or the script's last action plus its tail).
    std::optional<double> PlannedEnd() const;
    std::optional<double> RealTimeLimit() const;
    int Finish();
    /// Whether the frame just drawn is the one the screenshot is for (or a later one).
    bool ScreenshotDue();
    /// After a screenshot frame's Render: true once the picture is due (written or failed).
    bool TakeScreenshot();

#ifdef __EMSCRIPTEN__
    // The browser's frames (RunnerBrowser.cpp): Run() opens the canvas and
    // hands the loop to the page's animation callback, then returns at once;
    // each callback runs one frame, and the last one finishes the run.
    static void BrowserFrame(void* runner);
    bool BrowserStep();
    double browserStart_ = 0.0;
    double browserLast_ = 0.0;
#endif

    std::unique_ptr<StopSignals> signals_; // first: installed before anything else the Runner does
    World& world_;
    RunOptions options_;
    RunReport report_;
    std::shared_ptr<CaptureSink> capture_;
    std::optional<ScriptPlayer> script_;
    std::string scriptError_;
    std::function<void(bool)> pauseHook_;
    DesktopControls controls_; // Escape pause and the key stick; the window's events and the script's keys
    std::unique_ptr<AppWindow> window_;
    FrameStats stats_;
    int screenshotCode_ = 0; // 1 while a requested screenshot is not written
    bool headless_ = true;
    double runClock_ = 0.0;
    bool timedOut_ = false;
    std::optional<double> sceneShownAt_; // game time of the screenshot scene's first frame
};

} // namespace platform
